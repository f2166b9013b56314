// Comma-separated text as spreadsheet programs write it (RFC 4180): fields in double quotes may
// hold commas, quotes (doubled) and line breaks; records end with CR LF or LF.
#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace shop::db {

struct CsvRecord {
    int line = 0; // the line of the file the record starts on, from 1
    QStringList fields;
};

// The records of `text`; a blank last line is no record. False (and `error` says where) when a
// quoted field is not closed or a quote stands inside an unquoted field.
bool parseCsv(const QString& text, std::vector<CsvRecord>& records, QString* error = nullptr);

// The records of a file's bytes (UTF-8 with or without a byte-order mark, or GB18030), the header
// row first. False, with the reason added to `problems`, when the text does not parse or holds no
// header row.
bool readCsvTable(const QByteArray& bytes, std::vector<CsvRecord>& records, QStringList& problems);

// One record, fields quoted where they need it, ended by CR LF.
QString csvLine(const QStringList& fields);

// A day written exactly "yyyy-MM-dd", and a day and time exactly "yyyy-MM-dd HH:mm:ss": invalid
// unless it is a real day and time. Read by hand: the format parser behind QDate::fromString
// reads the time zone's file on every call, which a file of 100,000 lines makes take seconds.
QDate csvDay(QStringView text);
bool isCsvDayAndTime(QStringView text);

// How an import names a refused line: "第N行: " + text.
QString lineProblem(int line, const QString& text);

// Whether `record` is a line of data with a value for each of the header's `columns`: false for a
// blank line (passed over) and for a line with another number of values (its problem added).
bool isDataRecord(const CsvRecord& record, qsizetype columns, QStringList& problems);

// The refused lines of an import for a message box: the first `shown` of them, one a line, and
// how many more there are (a file refused whole may list thousands).
QString refusedLines(const QStringList& problems, int shown = 20);

} // namespace shop::db
