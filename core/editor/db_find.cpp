#include "editor/db_find.h"

#include <utility>

#include "base/text.h"

namespace tavrin {

namespace {

// Lower case, with the Latin letters that look like Cyrillic ones taken as
// those ("ВЕРС-ТC" ends in a Latin C, and the user types a Cyrillic one).
std::u16string searchForm(const std::string& text) {
    static constexpr std::pair<char16_t, char16_t> kLookAlikes[] = {
        {u'a', u'а'}, {u'b', u'в'}, {u'c', u'с'}, {u'e', u'е'}, {u'h', u'н'}, {u'k', u'к'},
        {u'm', u'м'}, {u'o', u'о'}, {u'p', u'р'}, {u't', u'т'}, {u'x', u'х'}, {u'y', u'у'},
    };
    std::u16string s = foldCase(utf8ToUtf16(text));
    for (char16_t& c : s) {
        for (const auto& [latin, cyrillic] : kLookAlikes) {
            if (c == latin) c = cyrillic;
        }
    }
    return s;
}

}  // namespace

std::vector<FindMatch> findItems(const DbItemList& list, const std::string& query) {
    std::vector<FindMatch> out;
    const std::u16string needle = searchForm(query);
    if (needle.find_first_not_of(u' ') == std::u16string::npos) return out;
    auto has = [&](const std::string& text) {
        return !text.empty() && searchForm(text).find(needle) != std::u16string::npos;
    };
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        const DbItem& item = list.items[i];
        if (has(list.label(item))) {
            out.push_back({i, "", list.label(item)});
            continue;
        }
        for (const DbRow& r : item.rows) {
            if (!r.mark && has(r.text)) {
                out.push_back({i, list.name(r.name), r.text});
                break;
            }
        }
    }
    return out;
}

}  // namespace tavrin
