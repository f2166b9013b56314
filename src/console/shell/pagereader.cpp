/*
 * Gives each reader a link of its own, shared by pointer with every read started.
 */
#include "console/shell/pagereader.h"

namespace shop::console {

PageReader::PageReader(QString path) : link_(std::make_shared<ReaderLink>(std::move(path))) {}

PageReader::~PageReader() = default;

} // namespace shop::console
