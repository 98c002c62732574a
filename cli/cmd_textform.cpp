// Commands of the text form: to-text writes a database as text, from-text
// turns such a text back into the same database.
#include <filesystem>
#include <iostream>

#include "args.h"
#include "base/file_io.h"
#include "cli_prompter.h"
#include "commands.h"
#include "family_files.h"
#include "registry/family_registry.h"
#include "text_form_cli.h"
#include "textform/text_form.h"

namespace tavrin::cli {

namespace {

// The largest text from-text reads (the full third-family database is a few
// megabytes of text).
constexpr std::size_t kMaxTextSize = 512u << 20;

int runToText(const Argv& argv) {
    const Args args(argv, {"--family", "-o"});
    if (!args.error().empty() || args.positional().size() != 1) {
        std::cerr << "usage: tavrin-cli to-text DB [-o FILE] [--family k2|r7|s5]\n";
        return 1;
    }
    CliPrompter prompter;
    AppContext ctx = makeAppContext(std::filesystem::current_path());
    ctx.prompter = &prompter;
    std::string text;
    std::string family;
    if (!databaseText(args.positional()[0], args.value("--family").value_or(""), ctx, text, family))
        return 1;
    if (const auto out = args.value("-o")) {
        FileError error;
        const std::string_view view(text);
        if (!writeFileAtomic(
                pathFromUtf8(*out),
                ByteSpan(reinterpret_cast<const std::uint8_t*>(view.data()), view.size()),
                &error)) {
            std::cerr << "tavrin-cli: cannot write '" << *out << "': " << error.message << "\n";
            return 1;
        }
        return 0;
    }
    std::cout << text;
    std::cout.flush();
    return std::cout ? 0 : 1;
}

int runFromText(const Argv& argv) {
    const Args args(argv, {});
    if (!args.error().empty() || args.positional().size() != 2) {
        std::cerr << "usage: tavrin-cli from-text TEXT OUT\n";
        return 1;
    }
    const std::string& textPath = args.positional()[0];
    const std::string& outPath = args.positional()[1];
    Bytes bytes;
    FileError fileError;
    bool truncated = false;
    if (!readWholeFile(pathFromUtf8(textPath), bytes, &fileError, kMaxTextSize, &truncated) ||
        truncated) {
        std::cerr << "tavrin-cli: cannot read '" << textPath
                  << "': " << (truncated ? std::string("too large") : fileError.message) << "\n";
        return 1;
    }
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ParsedTextForm parsed;
    TextFormError error;
    if (!parseTextForm(text, parsed, error)) {
        std::cerr << "tavrin-cli: " << textPath << ": " << error.text() << "; nothing written\n";
        return 1;
    }
    const FamilyDescriptor* family = familyByCliName(parsed.family);
    CliPrompter prompter;
    AppContext ctx = makeAppContext(std::filesystem::current_path());
    ctx.prompter = &prompter;
    std::string why;
    auto db = loadDatabaseFiles(parsed.files, family->traits.family, ctx, why);
    if (!db) {
        std::cerr << "tavrin-cli: " << textPath << ": " << why << "; nothing written\n";
        return 1;
    }
    if (!checkTextFormItems(parsed, textFormItemLines(*db, CreateFamilyTree), error)) {
        std::cerr << "tavrin-cli: " << textPath << ": " << error.text() << "; nothing written\n";
        return 1;
    }
    if (!writeDatabaseFiles(parsed.files, outPath, why)) {
        std::cerr << "tavrin-cli: " << why << "\n";
        return 1;
    }
    std::cout << "saved: " << outPath << "\n";
    return 0;
}

}  // namespace

bool databaseText(const std::string& path, const std::string& familyOption, const AppContext& ctx,
                  std::string& text, std::string& familyName) {
    std::string error;
    const std::optional<Family> family = familyForPath(path, familyOption, error);
    if (!family) {
        std::cerr << "tavrin-cli: " << error << "\n";
        return false;
    }
    const FamilyTraits& traits = familyTraits(*family);
    std::error_code ec;
    if (!std::filesystem::exists(pathFromUtf8(path), ec)) {
        std::cerr << "tavrin-cli: no such file: " << path << "\n";
        return false;
    }
    DatabaseFiles files;
    if (!readDatabaseFiles(path, traits.folderDatabase, files, error)) {
        std::cerr << "tavrin-cli: " << error << "\n";
        return false;
    }
    auto db = loadDatabaseFiles(files, *family, ctx, error);
    if (!db) {
        std::cerr << "tavrin-cli: " << path << ": " << error << "\n";
        return false;
    }
    text = formatTextForm(traits, textFormItemLines(*db, CreateFamilyTree), files);
    familyName = traits.cliName;
    return true;
}

int runToTextCommand(const Argv& a) {
    return runToText(a);
}
int runFromTextCommand(const Argv& a) {
    return runFromText(a);
}

}  // namespace tavrin::cli
