#include <gtest/gtest.h>

#include <set>
#include <string>

#include "registry/family_registry.h"
#include "settings/settings.h"
#include "support/temp_dir.h"

namespace tavrin {
namespace {

// The registry is the one list every layer finds a family in: each row must
// be reachable by its stored code, its cli name and its journal kinds, and
// make objects of its own family; the default family of a fresh
// installation comes first.
TEST(FamilyRegistry, EveryRowIsReachableAndMakesItsOwnFamily) {
    test::TempDir dir;
    const AppContext ctx = makeAppContext(dir.path());
    ASSERT_FALSE(allFamilies().empty());
    EXPECT_EQ(allFamilies().front().traits.family, kDefaultFamily);

    std::set<int> codes;
    std::set<std::string> cliNames, sections;
    for (const FamilyDescriptor& d : allFamilies()) {
        const Family f = d.traits.family;
        SCOPED_TRACE(d.traits.name);
        EXPECT_TRUE(codes.insert(familyCode(f)).second);
        EXPECT_TRUE(cliNames.insert(d.traits.cliName).second);
        EXPECT_TRUE(sections.insert(d.traits.sectionName).second);
        EXPECT_EQ(familyFromCode(familyCode(f)), f);
        EXPECT_EQ(familyDescriptor(familyCode(f)), &d);
        EXPECT_EQ(familyByCliName(d.traits.cliName), &d);
        for (const std::uint32_t kind : d.traits.journalKinds)
            EXPECT_EQ(familyOfJournalKind(kind), &d);
        for (const int role : {0, 1}) {
            const auto db = d.makeDatabase(role, ctx);
            ASSERT_NE(db, nullptr);
            EXPECT_EQ(db->familyCode, familyCode(f));
        }
        if (d.makeTree) {
            EXPECT_NE(d.makeTree(), nullptr);
        }
    }
    EXPECT_EQ(familyDescriptor(0), nullptr);
    EXPECT_EQ(familyByCliName("x9"), nullptr);
    EXPECT_EQ(GeneralSettings{}.device, familyCode(kDefaultFamily));
}

}  // namespace
}  // namespace tavrin
