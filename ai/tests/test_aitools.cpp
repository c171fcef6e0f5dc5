/*
 * Checks the tool schemas for AI models, the permission filter over them and the model table that
 * decides which schema form applies. A schema list exists in two JSON forms: the first nests a
 * tool under "function" with "parameters", the second is flat with "input_schema". The model's
 * name picks the form, and the filter needs the same name to find the tool names in the text.
 * Filter results are texts, so toolNames parses them back to compare names and order. Permissions
 * come from the global options until a reader function takes their place.
 */
#include "ai/models/aimodels.h"
#include "ai/models/aitools.h"
#include "foundation/constants.h"

#include <gtest/gtest.h>

using ai::json;

namespace {

// Second says where the name sits: at the top of the element, or inside "function". The lookups
// take the name for granted, so this is for lists whose elements have one. Text that does not
// parse gives a marker that matches no expected list, so the comparison fails with a readable
// reason.
QStringList toolNames(const QString &Schemas, bool Second)
{
    QStringList names;
    const auto parsed = ai::ParseJson(Schemas.toUtf8());
    if (!parsed)
        return {"<not json>"};
    for (const json &t : *parsed)
        names << QString::fromStdString(Second ? t["name"].get<std::string>()
                                               : t["function"]["name"].get<std::string>());
    return names;
}

} // namespace

TEST(AITools, BothFormsListTheNineToolsInOrderWithTheirShapes)
{
    // The order counts: the indexes used further down are places in this list, so 0 is ide_info, 3
    // apply_diff, 5 search_content and 7 list_files.
    const QStringList nine = {"ide_info",   "status_update",      "write_entire_file",
                              "apply_diff", "search_php_symbols", "search_content",
                              "read_file",  "list_files",         "glob"};
    const json &first = ai::ToolSchemasFirstForm();
    const json &second = ai::ToolSchemasSecondForm();
    EXPECT_EQ(toolNames(QString::fromLatin1(ai::WriteJson(first)), false), nine);
    EXPECT_EQ(toolNames(QString::fromLatin1(ai::WriteJson(second)), true), nine);

    // Strictness only in the first form, and not for the two IDE tools.
    for (const json &t : first) {
        const std::string name = t["function"]["name"];
        const bool ide = name == "ide_info" || name == "status_update";
        EXPECT_EQ(t["type"], "function");
        // For read_file ide is false, so both keys must be there; for ide_info it is true and
        // neither may be.
        EXPECT_EQ(t["function"].contains("strict"), !ide) << name;
        EXPECT_EQ(t["function"]["parameters"].contains("additionalProperties"), !ide) << name;
    }
    for (const json &t : second) {
        EXPECT_FALSE(t.contains("parameters"));
        EXPECT_FALSE(t["input_schema"].contains("additionalProperties"));
    }
    // ide_info requires nothing (an empty list); list_files has no list at all.
    EXPECT_EQ(first[0]["function"]["parameters"]["required"], json::array());
    EXPECT_EQ(second[0]["input_schema"]["required"], json::array());
    EXPECT_FALSE(first[7]["function"]["parameters"].contains("required"));
    EXPECT_FALSE(second[7]["input_schema"].contains("required"));

    // Defaults are for the first form, but for max_line_length.
    const json &search1 = first[5]["function"]["parameters"]["properties"];
    const json &search2 = second[5]["input_schema"]["properties"];
    EXPECT_EQ(search1["case_sensitive"]["default"], true);
    EXPECT_EQ(search1["max_results"]["default"], 20);
    EXPECT_FALSE(search2["max_results"].contains("default"));
    EXPECT_EQ(search2["max_line_length"]["default"], 1000);
    EXPECT_EQ(first[7]["function"]["parameters"]["properties"]["pattern"]["default"], "*.*");
    EXPECT_EQ(search2["files"]["description"], "Specific files (overrides dirs/patterns)");

    // The diff blocks' element schema.
    const json &blocks1 = first[3]["function"]["parameters"]["properties"]["diff_blocks"];
    EXPECT_EQ(blocks1["type"], "array");
    EXPECT_EQ(blocks1["items"]["required"], json::array({"search_content", "replace_content"}));
    EXPECT_EQ(blocks1["items"]["properties"]["start_line"]["description"],
              "Optional hint for starting line number");
    EXPECT_EQ(second[3]["input_schema"]["properties"]["diff_blocks"]["items"]["properties"]
                    ["search_content"]["description"],
              "Exact content including whitespace");
    // The description texts are the same in both forms; only the place differs.
    EXPECT_EQ(second[1]["description"], first[1]["function"]["description"]);
}

TEST(AITools, FilterKeepsWhatThePermissionsAllow)
{
    struct Case {
        // Going by the tools kept below, the four numbers stand for reading, writing, searching
        // and browsing, in that order.
        ai::TToolPermissions P;
        QStringList Kept;
    };
    // ide_info stays as soon as one permission is not 0, while status_update is missing when
    // browsing or writing is allowed alone. A 2 keeps its tools just as a 1 does.
    const Case cases[] = {
        {{0, 0, 0, 0}, {}},
        {{0, 0, 0, 1}, {"ide_info", "list_files", "glob"}},
        {{1, 0, 0, 0}, {"ide_info", "status_update", "read_file"}},
        {{0, 2, 0, 0}, {"ide_info", "write_entire_file", "apply_diff"}},
        {{0, 0, 1, 0}, {"ide_info", "status_update", "search_php_symbols", "search_content"}},
        {{1, 1, 1, 1},
         {"ide_info", "status_update", "write_entire_file", "apply_diff", "search_php_symbols",
          "search_content", "read_file", "list_files", "glob"}},
    };
    for (const QString model : {"OpenAI GPT Luna", "Claude Haiku"}) {
        const bool second = ai::ModelUsesSecondToolForm(model);
        const QString schemas = ai::ToolSchemasFor(model);
        for (const Case &c : cases) {
            const QString kept = ai::FilterToolsByPermission(schemas, model, c.P);
            // With nothing allowed the filter gives an empty text rather than an empty array, so
            // this case is checked without toolNames.
            if (c.Kept.isEmpty())
                EXPECT_TRUE(kept.isEmpty()) << model.toStdString();
            else
                EXPECT_EQ(toolNames(kept, second), c.Kept) << model.toStdString();
        }
    }
}

TEST(AITools, FilterPassesTextsItCannotReadAndDropsNamelessTools)
{
    const ai::TToolPermissions some{1, 0, 0, 0};
    EXPECT_EQ(ai::FilterToolsByPermission("not json", "OpenAI GPT Luna", some), "not json");
    EXPECT_EQ(ai::FilterToolsByPermission("{\"a\":1}", "OpenAI GPT Luna", some), "{\"a\":1}");
    // All permissions at 0 win over unreadable input: the same text that passed through above now
    // gives nothing.
    EXPECT_EQ(ai::FilterToolsByPermission("not json", "OpenAI GPT Luna", {0, 0, 0, 0}), "");
    // Unknown tools stay; elements without a name go.
    EXPECT_EQ(ai::FilterToolsByPermission(
                  R"([{"name":"mine"},{"description":"x"},{"name":"glob"}])", "Claude Haiku", some),
              R"([{"name":"mine"}])");
}

TEST(AITools, PermissionsComeFromTheOptionsUntilAReaderIsInstalled)
{
    // The options are global, so the whole group is copied and put back. The checks in between are
    // not fatal, so the restoring lines are reached even when one fails.
    const auto saved = foundation::Options.Tools;
    foundation::Options.Tools.AIToolsWritePermission = 0;
    EXPECT_EQ(ai::ToolPermissions().Write, 0);
    EXPECT_EQ(ai::ToolPermissions().Read, 1);
    ai::SetToolPermissionsReader([] { return ai::TToolPermissions{2, 2, 2, 2}; });
    EXPECT_EQ(ai::ToolPermissions().Write, 2);
    // An empty function takes the reader out again; left in place, it would go on answering 2 for
    // later tests.
    ai::SetToolPermissionsReader({});
    foundation::Options.Tools = saved;
}

TEST(AIModels, ThinkingPairsSetsAndDescriptions)
{
    EXPECT_EQ(ai::ModelWithThinking("Claude Opus"), "Claude Opus thinking");
    EXPECT_EQ(ai::ModelWithoutThinking("Claude Opus thinking"), "Claude Opus");
    EXPECT_EQ(ai::ModelWithThinking("OpenAI GPT Luna"), "OpenAI GPT Luna");
    EXPECT_EQ(ai::ModelWithoutThinking("OpenAI GPT Luna"), "OpenAI GPT Luna");

    EXPECT_TRUE(ai::ModelSupportsTools("Claude Haiku"));
    EXPECT_TRUE(ai::ModelSupportsTools("OpenAI o4-mini-high"));
    // Names are matched whole and with their case: "OpenAI o4-mini" is not "OpenAI o4-mini-high",
    // and "claude haiku" is not "Claude Haiku".
    EXPECT_FALSE(ai::ModelSupportsTools("OpenAI o4-mini"));
    EXPECT_FALSE(ai::ModelSupportsTools("claude haiku"));
    EXPECT_TRUE(ai::ModelUsesSecondToolForm("Claude Fable"));
    EXPECT_FALSE(ai::ModelUsesSecondToolForm("Google Gemini 3 Pro"));

    EXPECT_EQ(ai::AIModelDescription("ChatGPT 3.5"), "Obsolete");
    const QStringList pairs = ai::AIModelDescriptions().split('|');
    // The descriptions are one text of name=description pairs joined by '|'. The count is fixed
    // here, so adding or removing a model means changing this number too.
    EXPECT_EQ(pairs.size(), 25);
    EXPECT_TRUE(pairs.contains("Claude Haiku=Fast and economical for simple tasks, quick "
                               "answers and light coding."));
}
