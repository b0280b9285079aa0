// Placeholder: filled in by its owner.
#include "storage/ini_file.h"

IniFile* IniFile::from_text(const char*, size_t) { return nullptr; }
IniFile* IniFile::read_file(const char*) { return nullptr; }
void IniFile::release(IniFile*) {}
const char* IniFile::value(const char*, const char*) const { return nullptr; }
int IniFile::put(const char*, const char*, const char*) { return 0; }
int IniFile::write_file(const char*) const { return 0; }
char* IniFile::to_text() const { return nullptr; }
char* IniFile::next_item(char* p) const { return p; }
int IniFile::splice(char*, const char*, size_t, size_t) { return 0; }
void IniFile::split_items() {}
int compare_nocase(const char*, const char*) { return 1; }
