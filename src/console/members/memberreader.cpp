/*
 * Keeps a shared ReaderLink built from the database path.
 */
#include "console/members/memberreader.h"

namespace shop::console {

MemberReader::MemberReader(QString path) : link_(std::make_shared<ReaderLink>(std::move(path))) {}

MemberReader::~MemberReader() = default;

} // namespace shop::console
