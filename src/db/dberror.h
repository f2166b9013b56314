// The single error type of the storage layer, and the words in which the engine's failures
// reach the people at the till and in the back office.
#pragma once

#include <QString>

#include <stdexcept>

namespace shop::db {

class DbError : public std::runtime_error {
public:
    // An error in our own words (a refused file, a missing parameter, a rule of the shop).
    DbError(const QString& message, int code = 0);

    // An error of the engine: `code` is its (extended) result code, `engineText` its own text.
    // The message says in Chinese what happened and what to do (`explanation`, or what the
    // code means), with the engine's text kept on a line of its own in brackets for whoever
    // looks into it.
    static DbError engine(int code, const QString& engineText, const QString& explanation = {});

    // The whole text a window shows.
    const QString& message() const { return message_; }
    int code() const { return code_; }
    // The engine's own text; empty for errors in our own words.
    const QString& engineText() const { return engineText_; }

private:
    QString message_;
    int code_;
    QString engineText_;
};

// What an engine result code means for the shop and what to do about it.
QString engineErrorExplanation(int code);

} // namespace shop::db
