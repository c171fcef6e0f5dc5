/*
 * Holds one table of tools and turns it into two JSON schema forms, a wordier one and a terse one
 * for the models that ModelUsesSecondToolForm names. Each form is built once, on first use, and
 * ToolSchemasFor hands it out as text. FilterToolsByPermission parses such text again and keeps
 * the entries that the permission levels let through. The levels come from an installed reader or,
 * without one, from the program options, and are read afresh on each call, so a change shows at
 * the next filtering.
 */
#include "ai/models/aitools.h"

#include "ai/models/aimodels.h"
#include "foundation/constants.h"
#include "platform/Seams.h"

namespace ai {

namespace {

// Holds the one reader that SetToolPermissionsReader stores and ToolPermissions calls. An empty
// std::function tests as false, so until a reader is set, or after an empty one is set, the
// options decide.
std::function<TToolPermissions()> &permissionsReader()
{
    static std::function<TToolPermissions()> reader;
    return reader;
}

// One parameter as both forms describe it. Default is JSON text (empty for
// none); the second form repeats only the defaults marked for it.
struct TParam {
    const char *Name;
    const char *Type; // "string", "boolean", "integer", "number", "array:string", "array:diff"
    // Goes through json::parse, so a string default carries its own quotes: "\"*.*\"" becomes a
    // JSON string, while "20" becomes a number. Text that is not valid JSON would throw while the
    // form is being built. Use "" for no default, since a null pointer would be dereferenced.
    const char *Default;
    const char *First;
    const char *Second; // nullptr: the same as First
    // Set for max_line_length alone: the second form states its 1000 but leaves out, for instance,
    // the 20 of max_results.
    bool DefaultInSecond = false;
};

// The table below fills this struct by position, so a new member must go in the same place in
// every entry. Second may be nullptr, in which case both forms use First, as for status_update.
struct TTool {
    const char *Name;
    const char *First;
    const char *Second;
    std::vector<TParam> Params;
    std::vector<const char *> Required;
    // An empty Required with this flag true, as in ide_info, still writes "required": []; only
    // false leaves the member out.
    bool HasRequired; // list_files has no "required" member at all
    bool Strict;      // "strict": false and "additionalProperties": false
};

// Entry order is the order in both forms. The names are also matched as literals in allowed() and
// in ToolPermissionLevel() of the settings dialog: a tool added here but not there passes the
// filter unless all four levels are off, and its level is reported as -1.
const std::vector<TTool> &tools()
{
    static const std::vector<TTool> list = {
        {"ide_info",
         "Provides information about the IDE, its features, settings, and keyboard shortcuts. Use "
         "this tool when the user asks questions about how to use the IDE, find features, or "
         "understand its capabilities.",
         "Get IDE info, features, shortcuts",
         {{"keywords", "string", "",
           "Keywords to filter the IDE information by specific topics (e.g., 'shortcuts', "
           "'menus', 'settings', etc.)",
           "Filter keywords"}},
         {},
         true,
         false},
        {"status_update",
         "Report progress during tasks to user. You MUST use this during a task after every 5-10 "
         "tool calls to keep the user informed.",
         nullptr,
         {{"message", "string", "",
           "Brief plain-text progress update (e.g., 'Analyzed 15/36 calls, looking up "
           "translations next')",
           nullptr}},
         {"message"},
         true,
         false},
        {"write_entire_file",
         "Write or completely overwrite a file with the provided content. Use this for creating "
         "new files or completely rewriting existing ones.",
         "Write/overwrite file with complete content",
         {{"filename", "string", "", "The file path (absolute or relative to project root)",
           "File path"},
          {"reason", "string", "", "Brief reason for writing this file", "Brief edit reason"},
          {"ends_without_newline", "boolean", "", "True if file should not end with newline",
           "End without newline"},
          {"content", "string", "", "Complete file content - do not truncate",
           "Complete file content (no truncation)"}},
         {"filename", "content"},
         true,
         true},
        {"apply_diff",
         "Apply precise edits to a file using search and replace blocks. Each block specifies "
         "exact content to find and replace.",
         "Edit file with search/replace blocks",
         {{"filename", "string", "", "The file path to edit", "File path"},
          {"reason", "string", "", "Brief reason for these edits", "Brief edit reason"},
          {"diff_blocks", "array:diff", "", "Array of search/replace operations to apply",
           "Diff blocks to apply"}},
         {"filename", "diff_blocks"},
         true,
         true},
        {"search_php_symbols",
         "Searches for PHP symbol definitions (classes, methods, functions, etc.) using the IDE's "
         "code index. Looks for exact match.",
         "Find PHP symbols using code index",
         {{"symbol", "string", "",
           "Symbol to search for. Can be a simple name (e.g., 'functionName') or qualified (e.g., "
           "'ClassName::methodName', 'ClassName->methodName').",
           "Symbol name or qualified name"}},
         {"symbol"},
         true,
         true},
        {"search_content",
         "Searches for text content in project files. Can search using plain text or regular "
         "expressions.",
         "Search text in project files",
         {{"text", "string", "", "Text or pattern to search for in file contents.",
           "Text to search"},
          {"is_regex", "boolean", "false",
           "Whether to treat the search text as a regular expression.", "Use regex"},
          {"case_sensitive", "boolean", "true", "Whether the search should be case-sensitive.",
           "Case sensitive"},
          {"directories", "array:string", "",
           "Specific directories to search within (e.g., ['src/', 'lib/']). If not specified, "
           "searches the entire project.",
           "Directories to search"},
          {"filename_patterns", "array:string", "",
           "Filename patterns to include in search using wildcards (e.g., ['*.php', '*.js', "
           "'*.html']). If not specified, searches all file types (*.*).",
           "File patterns"},
          {"files", "array:string", "",
           "Specific files to search in (e.g., ['index.php', 'src/utils.js']). When specified, "
           "only these files are searched and directories/filename_patterns are ignored.",
           "Specific files (overrides dirs/patterns)"},
          {"max_results", "integer", "20", "Maximum number of results to return.", "Max results"},
          {"max_line_length", "integer", "1000",
           "Maximum characters per result line (longer lines truncated around match).",
           "Max chars per line (truncated around match)", true}},
         {"text"},
         true,
         true},
        {"read_file",
         "Reads a text file or a specified range of lines. For images (PNG, JPG, GIF, WebP) and "
         "PDFs, the content is provided for visual analysis.",
         "Read text file or line range. For images (PNG, JPG, GIF, WebP) and PDFs, provides "
         "content for visual analysis.",
         {{"filename", "string", "",
           "The name of the file to read. Can be an absolute path or relative to the project "
           "root.",
           "File path"},
          {"line_from", "number", "",
           "The starting line number to read from (1-based). If not provided, it starts from the "
           "beginning of the file.",
           "Start line (1-based)"},
          {"line_to", "number", "",
           "The ending line number to read to (1-based, inclusive). If not provided, it reads to "
           "the end of the file.",
           "End line (1-based)"}},
         {"filename"},
         true,
         true},
        {"list_files",
         "Lists files in a directory with optional pattern matching. Useful for exploring project "
         "structure.",
         "List files with pattern matching",
         {{"path", "string", "",
           "Directory to list files from, relative to project root. If omitted, lists files from "
           "project root.",
           "Directory path"},
          {"pattern", "string", "\"*.*\"", "File pattern to filter by (e.g., '*.php', '*.js').",
           "File pattern"},
          {"filename_regex", "string", "",
           "Regular expression to filter file names. Use this for more advanced pattern matching "
           "than what glob patterns support.",
           "Regex filter"},
          {"recursive", "boolean", "true", "Whether to include subdirectories in the listing.",
           "Include subdirectories"},
          {"max_depth", "integer", "5", "Maximum directory depth to search when recursive is true.",
           "Max depth"},
          {"max_files", "integer", "200", "Maximum number of files to return.", "Max files"},
          {"include_hidden", "boolean", "false", "Whether to include hidden files.",
           "Include hidden files"}},
         {},
         false,
         true},
        {"glob",
         "Searches for files using glob patterns. Supports ** for recursive directory matching, * "
         "for wildcards, and ? for single character matching. Examples: '**/*.php' finds all PHP "
         "files, 'src/**/test_*.js' finds test files under src.",
         "Find files with glob patterns",
         {{"pattern", "string", "",
           "Glob pattern to match files. Examples: '**/*.js' (all JS files), 'src/**/*.php' (PHP "
           "files under src), '**/config.*' (any config file), 'tests/**/test_*.py' (test files "
           "in tests).",
           "Glob pattern"},
          {"cwd", "string", "",
           "Working directory to search from. Can be absolute or relative to project root. "
           "Defaults to project root.",
           "Working directory"},
          {"ignore", "array:string", "",
           "Additional glob patterns for paths to ignore (e.g., ['**/node_modules/**', "
           "'**/.git/**']).",
           "Patterns to ignore"},
          {"max_results", "integer", "100", "Maximum number of results to return.", "Max results"},
          {"case_sensitive", "boolean", "false", "Whether the pattern matching is case-sensitive.",
           "Case sensitive"}},
         {"pattern"},
         true,
         true},
    };
    return list;
}

// Builds the item schema for one search and replace block of apply_diff. Both forms have the same
// three properties and require the same two, so start_line stays optional; only the first form
// closes the object to further properties.
json diffBlockSchema(bool First)
{
    const auto prop = [](const char *Type, const char *Text) {
        json p = json::object();
        p["type"] = Type;
        p["description"] = Text;
        return p;
    };
    json props = json::object();
    props["start_line"] =
        prop("integer", First ? "Optional hint for starting line number" : "Starting line number");
    props["search_content"] =
        prop("string", First ? "Exact content to find (including whitespace and indentation)"
                             : "Exact content including whitespace");
    props["replace_content"] = prop("string", "Content to replace with");
    json o = json::object();
    o["type"] = "object";
    o["properties"] = std::move(props);
    o["required"] = json::array({"search_content", "replace_content"});
    if (First)
        o["additionalProperties"] = false;
    return o;
}

// Builds the JSON schema object for one tool's arguments. For is_regex of search_content the first
// form gives the type "boolean", the long description and "default": false; the second gives the
// type and "Use regex" only.
json parameterSchema(const TTool &Tool, bool First)
{
    json props = json::object();
    for (const TParam &p : Tool.Params) {
        json d = json::object();
        const std::string type = p.Type;
        if (type == "array:string") {
            d["type"] = "array";
            // The double braces make an object, {"type": "string"}: a list whose elements are all
            // pairs starting with a string is read as keys and values, not as a nested array.
            d["items"] = json{{"type", "string"}};
        } else if (type == "array:diff") {
            d["type"] = "array";
            d["items"] = diffBlockSchema(First);
        } else {
            d["type"] = type;
        }
        // The condition groups as (First || !p.Second), so a missing short text falls back to the
        // long one and a null description is never assigned.
        d["description"] = First || !p.Second ? p.First : p.Second;
        if (*p.Default && (First || p.DefaultInSecond))
            d["default"] = json::parse(p.Default);
        props[p.Name] = std::move(d);
    }
    json o = json::object();
    o["type"] = "object";
    o["properties"] = std::move(props);
    if (Tool.HasRequired) {
        json req = json::array();
        for (const char *r : Tool.Required)
            req.push_back(r);
        o["required"] = std::move(req);
    }
    if (First && Tool.Strict)
        o["additionalProperties"] = false;
    return o;
}

// Walks the table once and adds one entry per tool. The first form nests the description in a
// "function" object, the second puts it at the top level; FilterToolsByPermission depends on this
// difference to find the name.
json buildForm(bool First)
{
    json list = json::array();
    for (const TTool &t : tools()) {
        if (First) {
            json f = json::object();
            f["name"] = t.Name;
            f["description"] = t.First;
            f["parameters"] = parameterSchema(t, true);
            // Writes "strict" only for tools marked Strict, and then as false; ide_info and
            // status_update go without it. The second form has neither this member nor
            // additionalProperties.
            if (t.Strict)
                f["strict"] = false;
            json o = json::object();
            o["type"] = "function";
            o["function"] = std::move(f);
            list.push_back(std::move(o));
        } else {
            json o = json::object();
            o["name"] = t.Name;
            o["description"] = t.Second ? t.Second : t.First;
            o["input_schema"] = parameterSchema(t, false);
            list.push_back(std::move(o));
        }
    }
    return list;
}

// Levels 1 and 2 count alike here: whether a call must ask first is not decided by the filter. The
// grouping has to agree with ToolPermissionLevel(), or a tool would be offered under one level and
// judged under another.
bool allowed(const std::string &Name, const TToolPermissions &P)
{
    if (Name == "ide_info")
        return true;
    // With only Write or Browse above 0 the model gets no status_update; Read or Search alone is
    // enough.
    if (Name == "status_update")
        return P.Read > 0 || P.Search > 0;
    if (Name == "read_file")
        return P.Read > 0;
    if (Name == "write_entire_file" || Name == "apply_diff")
        return P.Write > 0;
    if (Name == "search_content" || Name == "search_php_symbols")
        return P.Search > 0;
    if (Name == "list_files" || Name == "glob")
        return P.Browse > 0;
    return true;
}

} // namespace

TToolPermissions ToolPermissions()
{
    if (permissionsReader())
        return permissionsReader()();
    const auto &s = foundation::Options.Tools;
    // Filled by position: the order must follow Read, Write, Search, Browse in TToolPermissions.
    return {s.AIToolsReadPermission, s.AIToolsWritePermission, s.AIToolsSearchPermission,
            s.AIToolsBrowsePermission};
}

void SetToolPermissionsReader(std::function<TToolPermissions()> Reader)
{
    permissionsReader() = std::move(Reader);
}
CORVANE_SEAM(SetToolPermissionsReader, [] { return bool(permissionsReader()); });

const json &ToolSchemasFirstForm()
{
    // Built at the first call and kept for the program's life; C++ makes this initialization
    // happen once even with several threads. The reference stays valid, and permissions play no
    // part in it.
    static const json form = buildForm(true);
    return form;
}

const json &ToolSchemasSecondForm()
{
    static const json form = buildForm(false);
    return form;
}

QString ToolSchemasFor(const QString &Model)
{
    // fromLatin1 turns each byte into one character, which fits JSON text made of ASCII, as the
    // table's texts are.
    return QString::fromLatin1(WriteJson(ModelUsesSecondToolForm(Model) ? ToolSchemasSecondForm()
                                                                        : ToolSchemasFirstForm()));
}

QString FilterToolsByPermission(const QString &Schemas, const QString &Model)
{
    return FilterToolsByPermission(Schemas, Model, ToolPermissions());
}

QString FilterToolsByPermission(const QString &Schemas, const QString &Model,
                                const TToolPermissions &Permissions)
{
    // Checked before the parse: with all levels at 0 the result is an empty string, not "[]", and
    // even ide_info goes, which allowed() would let pass.
    if (Permissions.AllOff())
        return QString();
    const std::optional<json> parsed = ParseJson(Schemas.toUtf8());
    if (!parsed || !parsed->is_array())
        return Schemas;
    // The model, not the text, decides where the name is looked up. Schemas therefore have to be
    // in the model's own form; with the other one no entry passes the checks below and the result
    // is "[]".
    const bool second = ModelUsesSecondToolForm(Model);
    json kept = json::array();
    for (const json &tool : *parsed) {
        const json *holder = &tool;
        if (!second) {
            if (!tool.is_object() || !tool.contains("function"))
                continue;
            holder = &tool["function"];
        }
        if (!holder->is_object() || !holder->contains("name") || !(*holder)["name"].is_string())
            continue;
        // The whole entry is kept, wrapper included. With Read at 1 and the rest at 0, the nine
        // tools shrink to ide_info, status_update and read_file.
        if (allowed((*holder)["name"].get<std::string>(), Permissions))
            kept.push_back(tool);
    }
    return QString::fromLatin1(WriteJson(kept));
}

} // namespace ai
