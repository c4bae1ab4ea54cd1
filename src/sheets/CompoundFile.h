#pragma once
#include <cstdint>
#include <vector>

// The container of an old binary workbook: a small file system of fixed-size sectors chained through an allocation
// table. Only what finds the workbook stream is read; every chain is bounded by the file's own sectors and checked
// for loops, every index against what the file holds. Plain C++, no Qt objects: this runs in the .xls reader's child
// process.
namespace Sheets::CompoundFile {

// The workbook stream ("Workbook", or "Book" of the older version) among the root's streams of `file`; false when
// the file is no such container, holds no such stream, or its structure is broken. The stream is held to
// Limits::MaxXlsBytes.
bool workbookStream(const std::vector<unsigned char>& file, std::vector<unsigned char>* stream);

} // namespace Sheets::CompoundFile
