// The text form of a database: a plain, line-per-field text that holds every
// byte of the database and reads back to the same bytes.
//
//   tavrin-text 1
//   family: k2
//   database: file                      ("folder" for a database folder)
//
//   item 5: Устройства / Т12-ДИП   001   (the item's code and tree path)
//     Тип устройства: Т12-ДИП (raw 0)   (a list row: its text, then the value stored)
//     Серийный номер: 0012
//     Применимость ключа [x] П01        (a marked entry of a check-list tab)
//
//   data                                ("data NAME" for each file of a folder)
//     size 7421
//     00000000 0300000000000000...      (offset, then up to 32 bytes in hex)
//
// Item blocks come in tree order, data blocks by file name. The item lines
// are derived from the data lines: the reader rebuilds the bytes from the
// data lines alone and then requires the item lines to be exactly those the
// bytes give, so an edit of an item line alone is refused (with the line
// that disagrees), never silently dropped. Blank lines and lines starting
// with '#' are comments; "\r\n" line ends are taken as "\n".
//
// Texts are UTF-8. Single-threaded; no function keeps state.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "editor/family_tree.h"
#include "link/dbase.h"

namespace tavrin {

// The bytes of a database as it lies on disk.
struct DatabaseFiles {
    struct File {
        std::string name;  // a plain file name in the folder; empty for a file database
        Bytes data;
    };
    bool folder = false;
    std::vector<File> files;  // a folder's files sorted by name; one file otherwise
};

// A problem of a text: its line (1-based; 0 when none) and what is wrong.
struct TextFormError {
    std::size_t line = 0;
    std::string message;
    // "line N: message" (the message alone without a line).
    std::string text() const;
};

// What a text holds.
struct ParsedTextForm {
    std::string family;  // the family's cli name ("k2")
    DatabaseFiles files;
    std::vector<std::string> itemLines;        // the item lines as written
    std::vector<std::size_t> itemLineNumbers;  // the line number of each
};

// The longest file a text may declare (a database file is far smaller).
inline constexpr std::size_t kTextFormMaxFileSize = 64u << 20;

// Reads the bytes of a database: a file, or every regular file directly in a
// folder (our temporary files and a save's commit record left out). False
// with the reason when something cannot be read.
bool readDatabaseFiles(const std::string& path, bool folder, DatabaseFiles& out,
                       std::string& error);

// Writes the bytes: a file atomically; a folder's files as one change (the
// folder is made when missing). A folder that holds a file the bytes do not
// name is refused before anything is written, since the result would not be
// that database. False with the reason; then nothing was changed.
bool writeDatabaseFiles(const DatabaseFiles& files, const std::string& path, std::string& error);

// Loads the bytes into a new database of the family (staged in a temporary
// place that is removed afterwards); null with the reason when they do not load.
std::unique_ptr<DBase> loadDatabaseFiles(const DatabaseFiles& files, Family family,
                                         const AppContext& context, std::string& error);

// The item lines of a loaded database (empty when the family has no tree).
std::vector<std::string> textFormItemLines(DBase& db, FamilyTreeFactory factory);

// The whole text.
std::string formatTextForm(const FamilyTraits& traits, const std::vector<std::string>& itemLines,
                           const DatabaseFiles& files);

// Reads a text; false with the first problem. The item lines are only
// collected here (see checkTextFormItems).
bool parseTextForm(std::string_view text, ParsedTextForm& out, TextFormError& error);

// Whether the text's item lines are those the bytes give; false with the
// first line that disagrees (or the place where one is missing).
bool checkTextFormItems(const ParsedTextForm& parsed, const std::vector<std::string>& expected,
                        TextFormError& error);

// The lines that differ between two texts, block by block: a block's header
// line, then "- line" for a line only the first text has and "+ line" for
// one only the second has (item rows paired by name, data lines by offset);
// a block only one text has is given whole. Empty when the texts agree.
std::vector<std::string> diffTextForms(std::string_view ours, std::string_view theirs);

}  // namespace tavrin
