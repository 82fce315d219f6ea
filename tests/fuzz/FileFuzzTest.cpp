#include "Mutator.h"
#include "targets/FileTargets.h"

#include <gtest/gtest.h>

// The program's file readers fed with their well-formed files, then broken ones: each target
// checks what the reader gave and ends the process when something is wrong.
class FileFuzzTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(FileFuzzTest, ReadsEveryInput)
{
    fuzz::InitTargets();
    const fuzz::CFileTarget* target = fuzz::FileTarget(GetParam());
    ASSERT_NE(target, nullptr);
    Mutator mutator(target->seeds, target->tokens, 20240307u);
    const int runs = mutator.run(100000, [&](const QByteArray& input) { target->run(input); });
    EXPECT_GT(runs, int(target->seeds.size()));
    RecordProperty("inputs", runs);
}

INSTANTIATE_TEST_SUITE_P(Files, FileFuzzTest,
                         ::testing::Values("tree_file", "navigation_config", "bill_of_materials",
                                           "saved_query", "gbk_lines", "sql_functions",
                                           "jet_translation"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                             return std::string(param.param);
                         });
