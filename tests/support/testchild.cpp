/*
 * Relaunches the running test binary through /proc/self/exe with a gtest filter naming a single
 * test. The child gets the parent's environment, with the given variables replacing entries of the
 * same name. childSetting reads such a variable back inside the child.
 */
#include "support/testchild.h"

#include <spawn.h>

#include <string>
#include <vector>

extern char** environ;

namespace shop::test {

pid_t startTestChild(const QString& test, const QMap<QString, QString>& environment) {
    std::vector<std::string> arguments{"/proc/self/exe", "--gtest_filter=" + test.toStdString()};
    std::vector<std::string> settings;
    // Entries the caller sets are skipped here, so each name appears once in the child's
    // environment.
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const auto name = QString::fromStdString(entry.substr(0, entry.find('=')));
        if (!environment.contains(name))
            settings.push_back(entry);
    }
    for (auto it = environment.begin(); it != environment.end(); ++it)
        settings.push_back((it.key() + u'=' + it.value()).toStdString());
    // argv and envp point into the strings held by arguments and settings, which must outlive the
    // posix_spawn call.
    std::vector<char*> argv, envp;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& s : settings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_t child = -1;
    // posix_spawn reports failure through its return value; any failure gives -1.
    if (posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1;
    return child;
}

QString childSetting(const char* name) {
    return qEnvironmentVariable(name);
}

} // namespace shop::test
