// A test that must kill a process part-way (SIGKILL at a chosen point) runs that part in a child.
// The child is this test program started afresh, running one test: a bare fork() of a program
// that has threads (the fakes' servers, Qt's) may copy a lock another thread held at that moment
// — the sanitizers' allocator takes none of its locks around fork — and then hangs on it.
#pragma once

#include <QMap>
#include <QString>

#include <sys/types.h>

namespace shop::test {

// Starts this test program again running only `test` ("Suite.Name"), with `environment` added to
// its own. Returns the child's process id, or -1 when it could not be started.
pid_t startTestChild(const QString& test, const QMap<QString, QString>& environment);

// The value the parent gave the child (empty when not run as a child).
QString childSetting(const char* name);

} // namespace shop::test
