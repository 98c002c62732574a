#include "textform/text_form.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "base/file_io.h"
#include "base/folder_commit.h"
#include "editor/tree_editor.h"
#include "registry/family_registry.h"

namespace tavrin {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMagic = "tavrin-text 1";
constexpr std::size_t kBytesPerLine = 32;
constexpr std::string_view kIndent = "  ";

std::string trimmedBlanks(std::string s) {
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    return s.substr(i);
}

std::string withoutTrailingSpace(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return std::string(s);
}

// A group's label without the count it ends with ("Устройства (2)"), so that
// adding an item does not rename every path under the group.
std::string withoutCount(std::string s) {
    if (s.size() < 4 || s.back() != ')') return s;
    std::size_t i = s.size() - 1;
    while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9')
        --i;
    if (i == s.size() - 1 || i < 2 || s[i - 1] != '(' || s[i - 2] != ' ') return s;
    return s.substr(0, i - 2);
}

// Control characters would break the line structure: they are written as
// escapes ("\n", "\x01"), and so is the backslash itself.
std::string escaped(std::string_view s) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size());
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += kDigits[u >> 4];
            out += kDigits[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isOwnFile(const std::string& name) {
    return isOurTemporaryName(name) || name == FolderCommit::kRecordName;
}

// Whether a name from a text may name a file of the folder: a plain name,
// never a path, never one of our own working files.
bool plainFileName(std::string_view name, std::string& why) {
    if (name.empty() || name == "." || name == "..") {
        why = "the file name is empty or not a name";
        return false;
    }
    for (const char c : name) {
        if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 0x20) {
            why = "the file name '" + escaped(name) + "' is not a plain name";
            return false;
        }
    }
    if (isOwnFile(std::string(name))) {
        why = "the file name '" + std::string(name) + "' is a working file of the program";
        return false;
    }
    return true;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool parseNumber(std::string_view s, std::size_t limit, std::size_t& value) {
    if (s.empty() || s.size() > 12) return false;
    value = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value <= limit;
}

}  // namespace

std::string TextFormError::text() const {
    if (line == 0) return message;
    return "line " + std::to_string(line) + ": " + message;
}

bool readDatabaseFiles(const std::string& path, bool folder, DatabaseFiles& out,
                       std::string& error) {
    out = DatabaseFiles{};
    out.folder = folder;
    const fs::path root = pathFromUtf8(path);
    FileError fe;
    if (!folder) {
        DatabaseFiles::File f;
        bool truncated = false;
        if (!readWholeFile(root, f.data, &fe, kTextFormMaxFileSize, &truncated)) {
            error = "cannot read '" + path + "': " + fe.message;
            return false;
        }
        if (truncated) {
            error = "'" + path + "' is too large for a database";
            return false;
        }
        out.files.push_back(std::move(f));
        return true;
    }
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        error = "'" + path + "' is not a folder";
        return false;
    }
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        const std::string name = pathToUtf8(it->path().filename());
        if (isOwnFile(name)) continue;
        DatabaseFiles::File f;
        f.name = name;
        bool truncated = false;
        if (!readWholeFile(it->path(), f.data, &fe, kTextFormMaxFileSize, &truncated) ||
            truncated) {
            error = "cannot read '" + pathToUtf8(it->path()) +
                    "': " + (truncated ? std::string("too large") : fe.message);
            return false;
        }
        out.files.push_back(std::move(f));
    }
    if (ec) {
        error = "cannot list '" + path + "': " + ec.message();
        return false;
    }
    std::sort(out.files.begin(), out.files.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return true;
}

bool writeDatabaseFiles(const DatabaseFiles& files, const std::string& path, std::string& error) {
    const fs::path root = pathFromUtf8(path);
    FileError fe;
    if (!files.folder) {
        if (files.files.size() != 1) {
            error = "a file database has exactly one file";
            return false;
        }
        if (!writeFileAtomic(root, files.files.front().data, &fe)) {
            error = "cannot write '" + path + "': " + fe.message;
            return false;
        }
        return true;
    }
    std::error_code ec;
    const bool existed = fs::exists(root, ec);
    if (existed && !fs::is_directory(root, ec)) {
        error = "'" + path + "' is not a folder";
        return false;
    }
    if (existed) {
        if (!FolderCommit::recover(root, &fe)) {
            error = "cannot complete an earlier save in '" + path + "': " + fe.message;
            return false;
        }
        std::set<std::string> named;
        for (const auto& f : files.files)
            named.insert(f.name);
        for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            const std::string name = pathToUtf8(it->path().filename());
            if (isOwnFile(name) || named.count(name)) continue;
            if (it->is_directory(typeError)) continue;
            error = "the folder '" + path + "' holds '" + name +
                    "', which the text does not: the result would not be that database; "
                    "nothing written";
            return false;
        }
        if (ec) {
            error = "cannot list '" + path + "': " + ec.message();
            return false;
        }
    } else if (!fs::create_directories(root, ec)) {
        error = "cannot make the folder '" + path + "': " + ec.message();
        return false;
    }
    bool ok = true;
    {
        FolderCommit commit(root);
        for (const auto& f : files.files) {
            if (!commit.write(f.name, f.data, &fe)) {
                error = "cannot write '" + f.name + "': " + fe.message;
                ok = false;
                break;
            }
        }
        if (ok) {
            ok = commit.commit([&](const std::string& name, const FileError& e) {
                if (error.empty()) error = "cannot write '" + name + "': " + e.message;
            });
        }
    }
    if (!ok && !existed) fs::remove_all(root, ec);
    return ok;
}

std::unique_ptr<DBase> loadDatabaseFiles(const DatabaseFiles& files, Family family,
                                         const AppContext& context, std::string& error) {
    const FamilyTraits& traits = familyTraits(family);
    if (files.folder != traits.folderDatabase) {
        error = std::string("a \"") + traits.name + "\" database is " +
                (traits.folderDatabase ? "a folder" : "a file");
        return nullptr;
    }
    std::error_code ec;
    const fs::path stage = fs::temp_directory_path(ec) / ("tavrin-text-" + uniqueTag());
    if (ec || !fs::create_directories(stage, ec)) {
        error = "cannot make a temporary folder: " + ec.message();
        return nullptr;
    }
    fs::path target = stage;
    FileError fe;
    bool staged = true;
    if (files.folder) {
        target = stage / "database";
        fs::create_directories(target, ec);
        for (const auto& f : files.files)
            staged = staged && writeFileAtomic(target / pathFromUtf8(f.name), f.data, &fe);
    } else {
        target = stage / pathFromUtf8(std::string("database.") + traits.extension1);
        staged = files.files.size() == 1 && writeFileAtomic(target, files.files.front().data, &fe);
    }
    std::unique_ptr<DBase> db;
    if (!staged) {
        error = "cannot stage the database: " + fe.message;
    } else {
        db = CreateDatabase(family, 0, context);
        if (!db->LoadFromDisk(pathToUtf8(target))) {
            error = std::string("the data do not load as a \"") + traits.name + "\" database";
            db.reset();
        }
    }
    fs::remove_all(stage, ec);
    return db;
}

std::vector<std::string> textFormItemLines(DBase& db, FamilyTreeFactory factory) {
    std::vector<std::string> lines;
    SilentPrompter prompter;
    EditorDocument doc{factory};
    doc.databases[0] = &db;
    TreeEditor tree(doc, 0, prompter);
    tree.rebuild();
    if (!tree.family()) return lines;
    const std::unique_ptr<FamilyGrid> grid = tree.family()->makeGrid();
    if (!grid) return lines;

    std::vector<std::string> labels;  // the labels of the nodes above, by depth
    std::unordered_set<std::int64_t> seen;
    std::vector<GridRow> rows;
    std::vector<CheckList> tabs;
    tree.model().visit([&](const TreeNode& n, int depth) {
        const auto d = static_cast<std::size_t>(depth);
        std::string label = trimmedBlanks(n.label);
        if (!n.children.empty() || label.ends_with(" (0)")) label = withoutCount(std::move(label));
        if (label.empty() && d > 0) label = "[" + std::to_string(n.code) + "]";
        labels.resize(d + 1);
        labels[d] = std::move(label);

        const bool top = depth == 0;
        if (!seen.insert((static_cast<std::int64_t>(n.code) << 1) | (top ? 1 : 0)).second) return;
        const std::unique_ptr<GridWork> work = grid->load(db, n.code, top);
        if (!work) return;
        rows.clear();
        tabs.assign(1, CheckList{});
        grid->buildRows(db, *work, rows, tabs.front());
        grid->buildMoreTabs(db, *work, tabs);

        std::string path;
        for (const std::string& l : labels) {
            if (l.empty()) continue;
            if (!path.empty()) path += " / ";
            path += l;
        }
        if (path.empty()) path = db.traits().name;
        lines.push_back(withoutTrailingSpace(
            "item " + (top ? std::string("root") : std::to_string(n.code)) + ": " + escaped(path)));
        for (const GridRow& r : rows) {
            std::string line =
                std::string(kIndent) + escaped(trimmedBlanks(r.name)) + ": " + escaped(r.text);
            if (r.kind == EditorKind::List || r.kind == EditorKind::NameCombo)
                line = withoutTrailingSpace(line) + " (raw " + std::to_string(r.value) + ")";
            lines.push_back(withoutTrailingSpace(line));
        }
        for (const CheckList& tab : tabs) {
            if (!tab.present()) continue;
            // Only the marked entries: a tab lists every item of its kind
            // (all devices of an LCP), and the data lines hold the rest.
            for (const CheckEntry& e : tab.entries) {
                if (!e.checked) continue;
                lines.push_back(withoutTrailingSpace(std::string(kIndent) + escaped(tab.caption) +
                                                     " [x] " + escaped(trimmedBlanks(e.label))));
            }
        }
    });
    return lines;
}

std::string formatTextForm(const FamilyTraits& traits, const std::vector<std::string>& itemLines,
                           const DatabaseFiles& files) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    std::size_t bytes = 0;
    for (const auto& f : files.files)
        bytes += f.data.size();
    out.reserve(bytes * 2 + bytes / 8 + itemLines.size() * 40 + 256);
    out += kMagic;
    out += "\nfamily: ";
    out += traits.cliName;
    out += "\ndatabase: ";
    out += files.folder ? "folder" : "file";
    out += "\n";
    for (const std::string& line : itemLines) {
        if (!line.starts_with(' ')) out += "\n";
        out += line;
        out += "\n";
    }
    for (const auto& f : files.files) {
        out += files.folder ? "\ndata " + f.name + "\n" : std::string("\ndata\n");
        out += "  size " + std::to_string(f.data.size()) + "\n";
        for (std::size_t at = 0; at < f.data.size(); at += kBytesPerLine) {
            out += "  ";
            for (int shift = 28; shift >= 0; shift -= 4)
                out += kDigits[(at >> shift) & 15];
            out += ' ';
            const std::size_t end = std::min(f.data.size(), at + kBytesPerLine);
            for (std::size_t i = at; i < end; ++i) {
                out += kDigits[f.data[i] >> 4];
                out += kDigits[f.data[i] & 15];
            }
            out += "\n";
        }
    }
    return out;
}

bool parseTextForm(std::string_view text, ParsedTextForm& out, TextFormError& error) {
    out = ParsedTextForm{};
    // An editor may have put a byte order mark in front.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const std::vector<std::string_view> lines = splitLines(text);
    auto fail = [&](std::size_t line, std::string message) {
        error.line = line;
        error.message = std::move(message);
        return false;
    };
    enum class Block { None, Item, Data };
    Block block = Block::None;
    bool magic = false;
    bool haveDatabase = false;
    std::set<std::string> names;
    DatabaseFiles::File* file = nullptr;
    std::size_t declared = 0;
    bool sized = false;
    std::size_t dataLine = 0;
    // A data block ends: its bytes must be all there.
    auto closeData = [&](std::size_t lineNo) {
        if (block != Block::Data) return true;
        if (!sized) return fail(dataLine, "the data block has no size line");
        if (file->data.size() != declared)
            return fail(lineNo, "the data block holds " + std::to_string(file->data.size()) +
                                    " bytes, its size line says " + std::to_string(declared));
        return true;
    };

    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t no = i + 1;
        const std::string_view line = lines[i];
        if (line.empty() || line.front() == '#') continue;
        if (!magic) {
            if (withoutTrailingSpace(line) != kMagic)
                return fail(no, "not a database text: the first line must be '" +
                                    std::string(kMagic) + "'");
            magic = true;
            continue;
        }
        if (line.starts_with(kIndent)) {
            const std::string_view body = line.substr(kIndent.size());
            if (block == Block::Item) {
                out.itemLines.push_back(withoutTrailingSpace(line));
                out.itemLineNumbers.push_back(no);
                continue;
            }
            if (block != Block::Data)
                return fail(no, "an indented line outside an item or data block");
            if (!sized) {
                if (!body.starts_with("size ") || !parseNumber(withoutTrailingSpace(body.substr(5)),
                                                               kTextFormMaxFileSize, declared))
                    return fail(no, "a data block starts with 'size N' (at most " +
                                        std::to_string(kTextFormMaxFileSize) + " bytes)");
                sized = true;
                continue;
            }
            const std::string row = withoutTrailingSpace(body);
            const std::size_t blank = row.find(' ');
            if (blank == std::string::npos || blank == 0 || blank > 8)
                return fail(no, "a data line is 'OFFSET HEX' (offset in hexadecimal)");
            std::size_t offset = 0;
            for (std::size_t k = 0; k < blank; ++k) {
                const int d = hexDigit(row[k]);
                if (d < 0)
                    return fail(no, "the offset '" + row.substr(0, blank) + "' is not hexadecimal");
                offset = offset * 16 + static_cast<std::size_t>(d);
            }
            if (offset != file->data.size())
                return fail(no, "the data line's offset " + row.substr(0, blank) +
                                    " does not follow the bytes before it (expected " +
                                    std::to_string(file->data.size()) + " in hexadecimal order)");
            const std::string_view hex = std::string_view(row).substr(blank + 1);
            if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 2 * kBytesPerLine)
                return fail(no, "a data line holds 1 to " + std::to_string(kBytesPerLine) +
                                    " bytes as pairs of hexadecimal digits");
            if (file->data.size() + hex.size() / 2 > declared)
                return fail(no, "the data run past the block's size " + std::to_string(declared));
            for (std::size_t k = 0; k < hex.size(); k += 2) {
                const int hi = hexDigit(hex[k]);
                const int lo = hexDigit(hex[k + 1]);
                if (hi < 0 || lo < 0)
                    return fail(
                        no, "'" + std::string(hex.substr(k, 2)) + "' is not a hexadecimal byte");
                file->data.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
            }
            continue;
        }
        if (!closeData(no)) return false;
        block = Block::None;
        const std::string head = withoutTrailingSpace(line);
        if (head.starts_with("family: ")) {
            if (!out.family.empty()) return fail(no, "the family is given twice");
            out.family = head.substr(8);
            if (!familyByCliName(out.family))
                return fail(no, "unknown family '" + out.family + "'");
        } else if (head.starts_with("database: ")) {
            if (haveDatabase) return fail(no, "the database kind is given twice");
            const std::string kind = head.substr(10);
            if (kind != "file" && kind != "folder")
                return fail(no, "the database is 'file' or 'folder', not '" + kind + "'");
            if (!out.files.files.empty())
                return fail(no, "the database kind comes before the data");
            out.files.folder = kind == "folder";
            haveDatabase = true;
        } else if (head.starts_with("item ")) {
            if (!out.files.files.empty()) return fail(no, "the items come before the data");
            block = Block::Item;
            out.itemLines.push_back(head);
            out.itemLineNumbers.push_back(no);
        } else if (head == "data" || head.starts_with("data ")) {
            if (out.family.empty() || !haveDatabase)
                return fail(no, "the family and the database kind come before the data");
            std::string name;
            if (out.files.folder) {
                if (head.size() < 6) return fail(no, "a folder's data block names its file");
                name = head.substr(5);
                std::string why;
                if (!plainFileName(name, why)) return fail(no, why);
                if (!names.insert(name).second)
                    return fail(no, "the file '" + name + "' is given twice");
            } else {
                if (head != "data") return fail(no, "a file database's data block names no file");
                if (!out.files.files.empty()) return fail(no, "a file database has one data block");
            }
            out.files.files.push_back({name, {}});
            file = &out.files.files.back();
            block = Block::Data;
            sized = false;
            declared = 0;
            dataLine = no;
        } else {
            return fail(no, "unknown line '" + escaped(head.substr(0, 60)) + "'");
        }
    }
    if (!closeData(lines.size())) return false;
    if (!magic) return fail(0, "the text is empty");
    if (out.family.empty()) return fail(0, "the text names no family ('family: k2')");
    if (!haveDatabase) return fail(0, "the text says no database kind ('database: file')");
    if (!out.files.folder && out.files.files.empty())
        return fail(lines.size(), "the text has no data block");
    std::sort(out.files.files.begin(), out.files.files.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    return true;
}

bool checkTextFormItems(const ParsedTextForm& parsed, const std::vector<std::string>& expected,
                        TextFormError& error) {
    const std::size_t n = std::min(parsed.itemLines.size(), expected.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (parsed.itemLines[i] == withoutTrailingSpace(expected[i])) continue;
        error.line = parsed.itemLineNumbers[i];
        error.message = "the item line does not agree with the data lines, which give '" +
                        expected[i] + "' (item lines follow the data; change the data)";
        return false;
    }
    if (parsed.itemLines.size() > n) {
        error.line = parsed.itemLineNumbers[n];
        error.message = "the data lines give no such item line";
        return false;
    }
    if (expected.size() > n) {
        error.line = n == 0 ? 0 : parsed.itemLineNumbers[n - 1];
        error.message = "the data lines give a further item line '" + expected[n] +
                        "' that the text does not have";
        return false;
    }
    return true;
}

namespace {

struct TextBlock {
    std::string head;
    std::string key;
    std::vector<std::string> lines;
};

std::vector<TextBlock> textBlocks(std::string_view text) {
    std::vector<TextBlock> blocks;
    for (const std::string_view raw : splitLines(text)) {
        if (raw.empty() || raw.front() == '#') continue;
        const std::string line = withoutTrailingSpace(raw);
        if (line.starts_with(kIndent) && !blocks.empty()) {
            blocks.back().lines.push_back(line);
            continue;
        }
        TextBlock b;
        b.head = line;
        b.key = line;
        // An item is its code: a renamed item is the same item.
        if (line.starts_with("item ")) b.key = line.substr(0, line.find(':'));
        blocks.push_back(std::move(b));
    }
    return blocks;
}

// The offset a data line starts with, or the line itself.
std::string lineKey(const std::string& line) {
    const std::size_t blank = line.find(' ', kIndent.size());
    return blank == std::string::npos ? line : line.substr(0, blank);
}

// The lines of two versions of a block that differ, in order: an LCS where
// the blocks are small, else line by line.
void diffLines(const std::vector<std::string>& a, const std::vector<std::string>& b, bool byKey,
               std::vector<std::string>& out) {
    if (byKey) {
        std::map<std::string, const std::string*> theirs;
        for (const auto& l : b)
            theirs.emplace(lineKey(l), &l);
        std::set<std::string> matched;
        for (const auto& l : a) {
            const auto it = theirs.find(lineKey(l));
            if (it == theirs.end()) {
                out.push_back("- " + l);
                continue;
            }
            matched.insert(it->first);
            if (*it->second != l) {
                out.push_back("- " + l);
                out.push_back("+ " + *it->second);
            }
        }
        for (const auto& l : b)
            if (!matched.count(lineKey(l))) out.push_back("+ " + l);
        return;
    }
    const std::size_t n = a.size();
    const std::size_t m = b.size();
    if (n * m > 4'000'000) {
        const std::size_t k = std::min(n, m);
        for (std::size_t i = 0; i < k; ++i) {
            if (a[i] == b[i]) continue;
            out.push_back("- " + a[i]);
            out.push_back("+ " + b[i]);
        }
        for (std::size_t i = k; i < n; ++i)
            out.push_back("- " + a[i]);
        for (std::size_t i = k; i < m; ++i)
            out.push_back("+ " + b[i]);
        return;
    }
    std::vector<std::uint32_t> len((n + 1) * (m + 1), 0);
    auto at = [&](std::size_t i, std::size_t j) -> std::uint32_t& { return len[i * (m + 1) + j]; };
    for (std::size_t i = n; i-- > 0;)
        for (std::size_t j = m; j-- > 0;)
            at(i, j) = a[i] == b[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j]) {
            ++i;
            ++j;
        } else if (i < n && (j == m || at(i + 1, j) >= at(i, j + 1))) {
            out.push_back("- " + a[i++]);
        } else {
            out.push_back("+ " + b[j++]);
        }
    }
}

}  // namespace

std::vector<std::string> diffTextForms(std::string_view ours, std::string_view theirs) {
    const std::vector<TextBlock> a = textBlocks(ours);
    const std::vector<TextBlock> b = textBlocks(theirs);
    std::unordered_map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < b.size(); ++i)
        index.emplace(b[i].key, i);
    std::vector<bool> used(b.size(), false);
    std::vector<std::string> out;
    for (const TextBlock& block : a) {
        const auto it = index.find(block.key);
        if (it == index.end() || used[it->second]) {
            out.push_back("- " + block.head);
            for (const auto& l : block.lines)
                out.push_back("- " + l);
            continue;
        }
        used[it->second] = true;
        const TextBlock& other = b[it->second];
        std::vector<std::string> changes;
        diffLines(block.lines, other.lines, block.head.starts_with("data"), changes);
        if (block.head != other.head) {
            out.push_back("- " + block.head);
            out.push_back("+ " + other.head);
        } else if (!changes.empty()) {
            out.push_back(block.head);
        }
        out.insert(out.end(), changes.begin(), changes.end());
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (used[i]) continue;
        out.push_back("+ " + b[i].head);
        for (const auto& l : b[i].lines)
            out.push_back("+ " + l);
    }
    return out;
}

}  // namespace tavrin
