// Whether this machine reaches the outside world: a plain HTTP request to the probe address,
// with a short connect time-out so that an offline till is told so without a long wait.
#pragma once

#include <QString>

namespace shop::cloud {

// True when a connection to `url` could be made within `connectTimeoutSeconds` and, for an
// http address, a web server's answer came back within twice that time. An https address counts
// as reached once the connection stands. Blocks the calling thread for at most twice the
// time-out.
bool probeConnection(const QString& url, int connectTimeoutSeconds);

} // namespace shop::cloud
