// Installer scripts: a table of scripts written for the tests from the
// format's schema (each group type, flags and shown steps, conditional
// installs, priorities, UTF-16, a wrapper folder, letter case), installed
// from archives with the choices given by name or the defaults; a table of
// hostile scripts that must refuse the install and leave nothing; the
// choices file's text; the reader's records.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "install/install.h"
#include "install/install_script.h"
#include "install/install_script_plan.h"
#include "install/install_scripted.h"
#include "storage/choices_files.h"
#include "storage/paths.h"
#include "support/temp_data_dir.h"
#include "support/test_archives.h"

namespace fs = std::filesystem;

// The tables leave their trailing fields at the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Wraps a script body in a UTF-8 XML declaration and a <config> root whose moduleName is "Test
// Mod", which the reader test later checks. with_encoding finds its target by the exact
// encoding="UTF-8" text written here.
std::string config(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<config><moduleName>Test Mod</moduleName>" + body +
           "</config>\n";
}

// One step "Main" with one group "G" of `type` over `options`.
std::string one_group(const std::string& type, const std::string& options)
{
    // Every option built here sits in step "Main" and group "G", so a NamedChoice written as
    // {"Main", "G", name} picks it. Both containers use order="Explicit", so options stay in the
    // order given.
    return "<installSteps order=\"Explicit\"><installStep name=\"Main\"><optionalFileGroups order=\"Explicit\">"
           "<group name=\"G\" type=\"" +
           type + "\"><plugins order=\"Explicit\">" + options +
           "</plugins></group></optionalFileGroups></installStep></installSteps>";
}

// extra goes between the description and the files, which is where the flags case puts its
// conditionFlags and the reader test its image. The description is always "About " plus the name,
// as the reader test expects. The type name becomes a plain typeDescriptor type such as Optional,
// Recommended, Required or NotUsable.
std::string option(const std::string& name, const std::string& type, const std::string& files,
                   const std::string& extra = std::string())
{
    return "<plugin name=\"" + name + "\"><description>About " + name + "</description>" + extra + "<files>" +
           files + "</files><typeDescriptor><type name=\"" + type + "\"/></typeDescriptor></plugin>";
}

// The priority attribute is always written, as 0 unless given. The two priority cases depend on
// this: 5 against 0 gives the high copy, and 0 against 0 gives whichever is listed later.
std::string file(const std::string& source, const std::string& destination, int priority = 0)
{
    return "<file source=\"" + source + "\" destination=\"" + destination + "\" priority=\"" +
           std::to_string(priority) + "\"/>";
}

// A script in UTF-16 with a byte-order mark.
std::string utf16(const std::string& ascii_text, bool big_endian)
{
    // The byte-order mark picks the byte order: FE FF for big endian, FF FE for little endian.
    std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    // Each ASCII character becomes two bytes, one of them zero. For example, 'A' becomes 'A','\0'
    // in little endian and '\0','A' in big endian. Only ASCII input gives valid UTF-16 this way.
    for (char c : ascii_text) {
        bytes += big_endian ? '\0' : c;
        bytes += big_endian ? c : '\0';
    }
    return bytes;
}

// The text must contain encoding="UTF-8", as config() output does, since only its first match is
// replaced.
std::string with_encoding(std::string text, const std::string& encoding)
{
    const std::string utf8 = "encoding=\"UTF-8\"";
    text.replace(text.find(utf8), utf8.size(), "encoding=\"" + encoding + "\"");
    return text;
}

// The options files the scripts below install.
const std::vector<TestEntry> option_files = {
    file_entry("a/a.esp", "A"),           file_entry("b/b.esp", "B"),
    file_entry("c/c.esp", "C"),           file_entry("core/core.esp", "core"),
    file_entry("low/shared.txt", "low"),  file_entry("high/shared.txt", "high"),
    file_entry("tex/x/t.dds", "texture"),
};

struct ScriptCase;
void PrintTo(const ScriptCase& c, std::ostream* out);

// One row of the script table. Rows are written as brace lists, so fields after absent fall back
// to the defaults given here, and a row that needs game_files must also spell out wrapper and
// script_name.
struct ScriptCase {
    // Becomes the test name, so it must be unique and made only of letters, digits and
    // underscores.
    const char* label;
    std::string script;                    // the bytes of ModuleConfig.xml
    // Triples of step, group and option names. When the list is empty, install() uses
    // default_choices instead.
    std::vector<NamedChoice> choices;      // by name; empty: the defaults
    // Paths are relative to the installed mod folder "Scripted/". Each file must exist with
    // exactly this content.
    std::map<std::string, std::string> expected;  // path in the mod -> content
    // Paths under "Scripted/" that must not exist after the install.
    std::vector<std::string> absent;
    // Prefixed to every archive entry, so it must end with a slash, as in "Wrapper/".
    std::string wrapper = "";              // a folder above fomod
    std::string script_name = "fomod/ModuleConfig.xml";
    // Written with content "game" under the game folder before the archive is built, so
    // fileDependency conditions can see them.
    std::vector<std::string> game_files;   // files of the game folder
    // Written under the mod "Off", and the pack's order file then lists that mod as "-Off".
    std::vector<std::string> mod_off_files;  // files of a mod that is off in the pack
};

// Lets gtest print a case by its label instead of dumping the whole script bytes.
void PrintTo(const ScriptCase& c, std::ostream* out)
{
    *out << c.label;
}

// A file installed whatever is chosen. At_most_one_with_none uses it to show the install still
// produced something when no option was picked.
const std::string required_core = "<requiredInstallFiles><file source=\"core/core.esp\" destination=\"core.esp\"/>"
                                  "</requiredInstallFiles>";

// Builds the table that the ScriptTable tests run over, one installed archive per row.
std::vector<ScriptCase> script_cases()
{
    // First step: Fancy sets the flag fancy=on and Plain does not. The second step is visible only
    // under that flag and offers a Recommended option. A conditional install also copies core as
    // fancy-core.esp under the same flag. Picking Fancy therefore yields b.esp, c.esp and
    // fancy-core.esp. Picking Plain while naming More in the hidden step yields only a.esp.
    const std::string flags_script = config(
        "<installSteps order=\"Explicit\">"
        "<installStep name=\"First\"><optionalFileGroups><group name=\"Pick\" type=\"SelectExactlyOne\"><plugins "
        "order=\"Explicit\">" +
        option("Plain", "Optional", file("a/a.esp", "a.esp")) +
        option("Fancy", "Optional", file("b/b.esp", "b.esp"),
               "<conditionFlags><flag name=\"fancy\">on</flag></conditionFlags>") +
        "</plugins></group></optionalFileGroups></installStep>"
        "<installStep name=\"Fancy extras\"><visible><flagDependency flag=\"fancy\" value=\"on\"/></visible>"
        "<optionalFileGroups><group name=\"Extras\" type=\"SelectAny\"><plugins>" +
        option("More", "Recommended", file("c/c.esp", "c.esp")) +
        "</plugins></group></optionalFileGroups></installStep></installSteps>"
        "<conditionalFileInstalls><patterns><pattern><dependencies><flagDependency flag=\"fancy\" value=\"on\"/>"
        "</dependencies><files>" +
        file("core/core.esp", "fancy-core.esp") + "</files></pattern></patterns></conditionalFileInstalls>");
    // Installs patch.esp when Data\Base.esm is in the given state. The rows pair it with a
    // lowercase "data/base.esm" in the game folder, a missing file, or an off mod. This shows the
    // lookup ignores letter case and reads the backslash as a separator.
    const auto file_condition = [](const std::string& state) {
        return config("<conditionalFileInstalls><patterns><pattern><dependencies><fileDependency "
                      "file=\"Data\\Base.esm\" state=\"" +
                      state + "\"/></dependencies><files>" + file("a/a.esp", "patch.esp") +
                      "</files></pattern></patterns></conditionalFileInstalls>" + required_core);
    };
    // Kept as ASCII so utf16() can widen it byte by byte. Its one exactly-one group defaults to
    // its only option, giving a.esp.
    const std::string utf16_text =
        config(required_core + one_group("SelectExactlyOne", option("One", "Optional", file("a/a.esp", "a.esp"))));
    // Row fields in order: label, script, choices, expected, absent, then wrapper, script_name,
    // game_files and mod_off_files.
    return {
        {"exactly_one_chosen_by_name",
         config(required_core + one_group("SelectExactlyOne", option("A", "Optional", file("a/a.esp", "a.esp")) +
                                                                 option("B", "Optional", file("b/b.esp", "b.esp")))),
         {{"Main", "G", "B"}}, {{"core.esp", "core"}, {"b.esp", "B"}}, {"a.esp"}},
        {"exactly_one_defaults_to_the_first",
         config(one_group("SelectExactlyOne", option("A", "Optional", file("a/a.esp", "a.esp")) +
                                                  option("B", "Optional", file("b/b.esp", "b.esp")))),
         {}, {{"a.esp", "A"}}, {"b.esp"}},
        {"exactly_one_defaults_to_the_recommended",
         config(one_group("SelectExactlyOne", option("A", "Optional", file("a/a.esp", "a.esp")) +
                                                  option("B", "Recommended", file("b/b.esp", "b.esp")))),
         {}, {{"b.esp", "B"}}, {"a.esp"}},
        {"at_most_one_with_none",
         config(required_core + one_group("SelectAtMostOne", option("A", "Optional", file("a/a.esp", "a.esp")))),
         {}, {{"core.esp", "core"}}, {"a.esp"}},
        {"at_least_one_defaults_to_the_first",
         config(one_group("SelectAtLeastOne", option("A", "Optional", file("a/a.esp", "a.esp")) +
                                                  option("B", "Optional", file("b/b.esp", "b.esp")))),
         {}, {{"a.esp", "A"}}, {"b.esp"}},
        {"select_all_installs_every_option",
         config(one_group("SelectAll", option("A", "Optional", file("a/a.esp", "a.esp")) +
                                           option("B", "Optional", file("b/b.esp", "b.esp")))),
         {}, {{"a.esp", "A"}, {"b.esp", "B"}}, {}},
        {"select_any_preselects_recommended_and_required",
         config(one_group("SelectAny", option("A", "Recommended", file("a/a.esp", "a.esp")) +
                                           option("B", "Optional", file("b/b.esp", "b.esp")) +
                                           option("C", "Required", file("c/c.esp", "c.esp")))),
         {}, {{"a.esp", "A"}, {"c.esp", "C"}}, {"b.esp"}},
        {"required_stays_though_not_named",
         config(one_group("SelectAny", option("A", "Optional", file("a/a.esp", "a.esp")) +
                                           option("C", "Required", file("c/c.esp", "c.esp")))),
         {{"Main", "G", "A"}}, {{"a.esp", "A"}, {"c.esp", "C"}}, {}},
        {"not_usable_never_installs",
         config(one_group("SelectAny", option("A", "NotUsable", file("a/a.esp", "a.esp")) +
                                           option("B", "Optional", file("b/b.esp", "b.esp")))),
         {{"Main", "G", "A"}, {"Main", "G", "B"}}, {{"b.esp", "B"}}, {"a.esp"}},
        {"flag_shows_the_later_step_and_its_conditional_install", flags_script,
         {{"First", "Pick", "Fancy"}},
         {{"b.esp", "B"}, {"c.esp", "C"}, {"fancy-core.esp", "core"}}, {"a.esp"}},
        {"flag_unset_hides_the_later_step", flags_script, {{"First", "Pick", "Plain"}, {"Fancy extras", "Extras", "More"}},
         {{"a.esp", "A"}}, {"b.esp", "c.esp", "fancy-core.esp"}},
        {"file_condition_active_in_the_game_folder", file_condition("Active"), {}, {{"patch.esp", "A"}}, {},
         "", "fomod/ModuleConfig.xml", {"data/base.esm"}},
        {"file_condition_active_not_met_when_missing", file_condition("Active"), {}, {{"core.esp", "core"}},
         {"patch.esp"}},
        {"file_condition_missing_met", file_condition("Missing"), {}, {{"patch.esp", "A"}}, {}},
        {"file_condition_inactive_in_a_mod_that_is_off", file_condition("Inactive"), {}, {{"patch.esp", "A"}}, {},
         "", "fomod/ModuleConfig.xml", {}, {"Data/Base.esm"}},
        {"higher_priority_wins_though_listed_first",
         config("<requiredInstallFiles>" + file("high/shared.txt", "shared.txt", 5) +
                file("low/shared.txt", "shared.txt", 0) + "</requiredInstallFiles>"),
         {}, {{"shared.txt", "high"}}, {}},
        {"equal_priority_the_later_wins",
         config("<requiredInstallFiles>" + file("high/shared.txt", "shared.txt") + file("low/shared.txt", "shared.txt") +
                "</requiredInstallFiles>"),
         {}, {{"shared.txt", "low"}}, {}},
        {"folder_with_an_empty_destination_goes_to_the_top",
         config("<requiredInstallFiles><folder source=\"tex\" destination=\"\"/></requiredInstallFiles>"), {},
         {{"x/t.dds", "texture"}}, {"tex/x/t.dds"}},
        {"folder_into_a_destination_folder",
         config("<requiredInstallFiles><folder source=\"tex\" destination=\"Data\\Textures\"/></requiredInstallFiles>"),
         {}, {{"Data/Textures/x/t.dds", "texture"}}, {}},
        {"always_install_of_an_option_not_chosen",
         config(one_group("SelectExactlyOne",
                          option("A", "Optional", file("a/a.esp", "a.esp")) +
                              option("B", "Optional",
                                     "<file source=\"b/b.esp\" destination=\"b.esp\" alwaysInstall=\"true\"/>"))),
         {{"Main", "G", "A"}}, {{"a.esp", "A"}, {"b.esp", "B"}}, {}},
        {"wrapper_folder_and_sources_in_another_letter_case",
         config("<requiredInstallFiles><file source=\"CORE\\Core.ESP\" destination=\"core.esp\"/>"
                "</requiredInstallFiles>"),
         {}, {{"core.esp", "core"}}, {"Wrapper"}, "Wrapper/", "FOMOD/moduleconfig.XML"},
        {"utf16_little_endian", utf16(with_encoding(utf16_text, "UTF-16"), false), {}, {{"a.esp", "A"}}, {}},
        {"utf16_big_endian", utf16(with_encoding(utf16_text, "UTF-16"), true), {}, {{"a.esp", "A"}}, {}},
        {"utf16_by_its_declaration_alone", utf16(with_encoding(utf16_text, "UTF-16"), false).substr(2), {},
         {{"a.esp", "A"}}, {}},
        {"type_by_pattern_makes_an_option_required",
         config(one_group("SelectAny",
                          "<plugin name=\"A\"><description/><files>" + file("a/a.esp", "a.esp") +
                              "</files><typeDescriptor><dependencyType><defaultType name=\"Optional\"/><patterns>"
                              "<pattern><dependencies><fileDependency file=\"game.exe\" state=\"Active\"/>"
                              "</dependencies><type name=\"Required\"/></pattern></patterns></dependencyType>"
                              "</typeDescriptor></plugin>")),
         {}, {{"a.esp", "A"}}, {}},
    };
}

// A game "Game" whose folder holds game.exe, with a pack "Main".
class ScriptInstallTest : public TempDataDir {
protected:
    // Builds game "Game" with a folder holding game.exe, the packs "Main" and "_global", and the
    // game file. It then resolves "Main" once as the target that every install uses.
    void SetUp() override
    {
        // Must run first: it provides root(), under which everything else is made.
        TempDataDir::SetUp();
        game_folder = root() + "/game";
        fs::create_directories(game_folder);
        // The game.exe file also serves the type_by_pattern case. There, "game.exe Active" turns a
        // SelectAny option from Optional into Required, so a.esp is installed without being
        // chosen.
        write_text_file(game_folder + "/game.exe", "x");
        fs::create_directories(mod_set_folder("Game", "Main"));
        fs::create_directories(mod_set_folder("Game", "_global"));
        write_text_file(game_file_path("Game"), game_file_text(game_folder + "/game.exe", game_folder));
        fs::create_directories(root() + "/in");
        std::vector<InstallLine> ignored;
        // Lines from resolving the target are dropped. The test aborts here if the target cannot
        // be resolved, because every install depends on it.
        ASSERT_EQ(resolve_install_target("Game", "Main", false, target, ignored), InstallStatus::installed);
        // 2^40 bytes of free space in the limits, far more than any archive in these tests needs.
        limits.free_space = 1ll << 40;
    }

    std::string archive_path(const std::string& name) const { return root() + "/in/" + name; }
    // Joins the name straight onto the pack folder with no separator added, so callers pass
    // "Name/path" forms.
    std::string mod(const std::string& name) const { return mod_set_folder("Game", "Main") + name; }

    // The command line's way: the named choices, else the defaults.
    InstallStatus install(const std::string& archive, const std::vector<NamedChoice>& named)
    {
        // Cleared so said() sees only this install's lines. Several tests install twice in a row.
        lines.clear();
        // Preparation probes the archive for a script. Its probe is copied into the fixture so
        // tests can read probe.info after the install.
        InstallPreparation preparation = prepare_install(archive, target, limits, InstallProgress(), nullptr);
        probe = preparation.probe;
        ScriptChoices choices;
        // Choices are built only after a successful probe. Otherwise the empty choices still go to
        // install_prepared_mod, whose status and lines carry the refusal, as the hostile cases
        // expect.
        if (probe.status == InstallStatus::installed) {
            EXPECT_TRUE(probe.found);
            // The file states that conditions such as fileDependency are checked against, taken
            // from the game folder and the pack's mods.
            const FileStateOf state = target_file_state(target);
            std::vector<NamedChoice> unknown;
            // Named choices are matched against the script by name. The tests never name an option
            // that does not exist, so unknown must stay empty.
            choices = named.empty() ? default_choices(probe.script, state)
                                    : named_choices(probe.script, named, state, unknown);
            EXPECT_TRUE(unknown.empty());
        }
        return install_prepared_mod(preparation, archive, target, choices, limits, lines);
    }

    // Joins the install lines as "[level] text" rows, used both for failure messages and for
    // said().
    std::string all_lines() const
    {
        std::string text;
        for (const InstallLine& line : lines)
            text += "[" + line.level + "] " + line.text + "\n";
        return text;
    }

    // A plain substring match over the joined lines, so callers may pass part of a line.
    bool said(const std::string& part) const { return all_lines().find(part) != std::string::npos; }

    std::string game_folder;
    InstallTarget target;
    InstallLimits limits;
    ScriptProbe probe;
    std::vector<InstallLine> lines;
};

class ScriptTable : public ScriptInstallTest, public ::testing::WithParamInterface<ScriptCase> {};

// Runs one table row: seeds the game folder and the off mod, packs the option files and script
// into Scripted.zip, installs, then checks the expected and absent paths.
TEST_P(ScriptTable, installs_what_the_choices_select)
{
    const ScriptCase& c = GetParam();
    for (const std::string& path : c.game_files) {
        fs::create_directories(fs::path(game_folder + "/" + path).parent_path());
        write_text_file(game_folder + "/" + path, "game");
    }
    // The order file's line "-Off" puts the mod Off in pack Main but switches it off. The Inactive
    // file condition needs exactly that.
    if (!c.mod_off_files.empty()) {
        for (const std::string& path : c.mod_off_files) {
            fs::create_directories(fs::path(mod("Off/" + path)).parent_path());
            write_text_file(mod("Off/" + path), "off");
        }
        fs::create_directories(order_folder("Game"));
        write_text_file(order_file_path("Game", "Main"), "-Off\n");
    }
    // Every row gets all option files, so choices alone decide what lands in the mod. The wrapper
    // is applied to the script path too.
    std::vector<TestEntry> entries;
    for (const TestEntry& entry : option_files)
        entries.push_back(file_entry(c.wrapper + entry.path, entry.content));
    entries.push_back(file_entry(c.wrapper + c.script_name, c.script));
    // Version 2.1 here is what the probe's info and the remembered mod version are checked
    // against.
    entries.push_back(file_entry(c.wrapper + "fomod/info.xml",
                                 "<fomod><Name>Test</Name><Version>2.1</Version><Author>Me</Author></fomod>"));
    const std::string archive = archive_path("Scripted.zip");
    write_test_archive(archive, "zip", entries);

    // ASSERT stops the row on a failed install, so the later path checks never run against a
    // missing mod.
    ASSERT_EQ(install(archive, c.choices), InstallStatus::installed) << all_lines();
    EXPECT_EQ(probe.info.version, "2.1");
    for (const auto& [path, content] : c.expected)
        EXPECT_EQ(read_text_file(mod("Scripted/" + path)), content) << path << "\n" << all_lines();
    for (const std::string& path : c.absent)
        EXPECT_FALSE(fs::exists(mod("Scripted/" + path))) << path;
    // The fomod folder itself is never copied into the mod, whichever choices are made.
    EXPECT_FALSE(fs::exists(mod("Scripted/fomod")));
    // A choices file is written even when only the defaults were used.
    EXPECT_TRUE(fs::exists(choices_file_path("Game", "Main", "Scripted")));
    EXPECT_EQ(remembered_mod_version("Game", "Main", "Scripted"), "2.1");
}

// Names each instance after its label, so failures name the scenario.
INSTANTIATE_TEST_SUITE_P(Scripts, ScriptTable, ::testing::ValuesIn(script_cases()),
                         [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.label); });

// Hostile scripts: each refuses the install with its line and leaves no mod.
struct HostileScript {
    // Becomes the first half of the test name.
    const char* label;
    std::string script;
    // Part of the line the refusal must print, checked by substring.
    const char* line;
};

void PrintTo(const HostileScript& c, std::ostream* out)
{
    *out << c.label;
}

// Wraps one flag dependency in depth nested And groups. The deep_nesting row uses 5000, well past
// the 64-level limit that the expected line names.
std::string nested_dependencies(int depth)
{
    std::string open, close;
    for (int i = 0; i < depth; ++i) {
        open += "<dependencies operator=\"And\">";
        close += "</dependencies>";
    }
    return config("<conditionalFileInstalls><patterns><pattern>" + open + "<flagDependency flag=\"f\" value=\"\"/>" +
                  close + "<files>" + file("a/a.esp", "a.esp") + "</files></pattern></patterns></conditionalFileInstalls>");
}

// Thirteen scripts, each run against both a zip and a tar.gz archive.
std::vector<HostileScript> hostile_scripts()
{
    return {
        {"source_with_dot_dot", config("<requiredInstallFiles>" + file("../outside.txt", "x.txt") + "</requiredInstallFiles>"),
         "the source \"../outside.txt\" leaves the mod"},
        {"destination_with_dot_dot",
         config("<requiredInstallFiles>" + file("a/a.esp", "Data\\..\\..\\evil.esp") + "</requiredInstallFiles>"),
         "leaves the mod"},
        {"absolute_destination", config("<requiredInstallFiles>" + file("a/a.esp", "/etc/evil") + "</requiredInstallFiles>"),
         "the destination \"/etc/evil\" leaves the mod"},
        {"drive_letter_destination",
         config("<requiredInstallFiles>" + file("a/a.esp", "C:\\Windows\\evil.dll") + "</requiredInstallFiles>"),
         "leaves the mod"},
        {"absolute_folder_source", config("<requiredInstallFiles><folder source=\"/home\" destination=\"\"/>"
                                          "</requiredInstallFiles>"),
         "the source \"/home\" leaves the mod"},
        {"entity_declaration",
         "<?xml version=\"1.0\"?><!DOCTYPE config [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>"
         "<config><moduleName>&lol2;</moduleName></config>",
         "declares a document type"},
        {"larger_than_16_mb", config("<moduleImage path=\"" + std::string(20 * 1000 * 1000, 'x') + "\"/>"),
         "larger than 16 MB"},
        {"deep_nesting", nested_dependencies(5000), "nest deeper than 64 levels"},
        {"broken_xml", "<config><moduleName>Broken</config>", "not well-formed XML"},
        {"no_config", "<other/>", "has no <config> element"},
        {"missing_source", config("<requiredInstallFiles>" + file("nowhere/x.esp", "x.esp") + "</requiredInstallFiles>"),
         "the installer script's source \"nowhere/x.esp\" is not in the archive"},
        {"missing_folder",
         config("<requiredInstallFiles><folder source=\"nowhere\" destination=\"\"/></requiredInstallFiles>"),
         "the installer script's folder \"nowhere\" is not in the archive"},
        {"reserved_destination", config("<requiredInstallFiles>" + file("a/a.esp", "CON") + "</requiredInstallFiles>"),
         "the installer script's destination \"CON\""},
    };
}

// A zip is read for its script first; a tar.gz extracted whole first.
class HostileScriptTable : public ScriptInstallTest,
                           public ::testing::WithParamInterface<std::tuple<HostileScript, const char*>> {};

// Packs the script with a/a.esp, installs with the defaults, and checks for refusal, the expected
// line, and that nothing was left behind.
TEST_P(HostileScriptTable, refuses_the_install_and_leaves_nothing)
{
    const HostileScript& c = std::get<0>(GetParam());
    const std::string format = std::get<1>(GetParam());
    const std::string archive = archive_path("Hostile." + format);
    // a/a.esp is present, so only the script itself can be the reason for a refusal.
    write_test_archive(archive, format,
                       {file_entry("fomod/ModuleConfig.xml", c.script), file_entry("a/a.esp", "A")});

    EXPECT_EQ(install(archive, {}), InstallStatus::refused) << all_lines();
    // The refused status maps to exit code 65 on the command line.
    EXPECT_EQ(install_exit_status(InstallStatus::refused), 65);
    EXPECT_TRUE(said(c.line)) << all_lines();
    EXPECT_FALSE(fs::exists(mod("Hostile")));
    // No file was written at root()/outside.txt, the name used by the source_with_dot_dot script.
    EXPECT_FALSE(fs::exists(root() + "/outside.txt"));
    const std::string staging = installs_directory();
    // The staging directory may be missing or must be empty: whatever was extracted for the
    // refused install has been removed.
    EXPECT_TRUE(!fs::exists(staging) || fs::is_empty(staging));
}

// Thirteen scripts times two formats gives 26 tests. The dot in "tar.gz" cannot appear in a gtest
// name, so it becomes "tar_gz".
INSTANTIATE_TEST_SUITE_P(Scripts, HostileScriptTable,
                         ::testing::Combine(::testing::ValuesIn(hostile_scripts()), ::testing::Values("zip", "tar.gz")),
                         [](const ::testing::TestParamInfo<std::tuple<HostileScript, const char*>>& info) {
                             return std::string(std::get<0>(info.param).label) + "_" +
                                    (std::string(std::get<1>(info.param)) == "zip" ? "zip" : "tar_gz");
                         });

// moduleDependencies: the files the mod needs, in the game or its mods.
TEST_F(ScriptInstallTest, a_mod_whose_needed_files_are_missing_is_refused)
{
    // The mod needs Base.esm to be Active before anything installs.
    const std::string script =
        config("<moduleDependencies operator=\"And\"><fileDependency file=\"Base.esm\" state=\"Active\"/>"
               "</moduleDependencies><requiredInstallFiles>" +
               file("a/a.esp", "a.esp") + "</requiredInstallFiles>");
    write_test_archive(archive_path("Needs.zip"), "zip",
                       {file_entry("fomod/ModuleConfig.xml", script), file_entry("a/a.esp", "A")});
    // Refused first: no Base.esm exists yet in the game folder or any mod.
    EXPECT_EQ(install(archive_path("Needs.zip"), {}), InstallStatus::refused);
    EXPECT_TRUE(said("the files the installer needs are not in the game or its mods (Base.esm Active)")) << all_lines();
    EXPECT_FALSE(fs::exists(mod("Needs")));

    // Written in lowercase at the game folder's top, yet it meets the dependency on "Base.esm", so
    // the second install goes through.
    write_text_file(game_folder + "/base.esm", "base");
    EXPECT_EQ(install(archive_path("Needs.zip"), {}), InstallStatus::installed) << all_lines();
    EXPECT_EQ(read_text_file(mod("Needs/a.esp")), "A");
}

TEST_F(ScriptInstallTest, a_folder_with_a_script_installs_only_the_chosen_files)
{
    // A folder rather than an archive. Its own name, "Folder Mod", becomes the mod's name.
    const std::string folder = root() + "/in/Folder Mod";
    fs::create_directories(folder + "/fomod");
    fs::create_directories(folder + "/a");
    fs::create_directories(folder + "/b");
    write_text_file(folder + "/a/a.esp", "A");
    write_text_file(folder + "/b/b.esp", "B");
    write_text_file(folder + "/fomod/ModuleConfig.xml",
                    config(one_group("SelectExactlyOne", option("A", "Optional", file("a/a.esp", "a.esp")) +
                                                             option("B", "Optional", file("b/b.esp", "x/b.esp")))));

    // Choosing B installs b/b.esp at its destination x/b.esp, and a.esp is left out.
    ASSERT_EQ(install(folder, {{"Main", "G", "B"}}), InstallStatus::installed) << all_lines();
    EXPECT_EQ(read_text_file(mod("Folder Mod/x/b.esp")), "B");
    EXPECT_FALSE(fs::exists(mod("Folder Mod/a.esp")));
    EXPECT_FALSE(fs::exists(mod("Folder Mod/fomod")));
}

TEST_F(ScriptInstallTest, one_source_at_two_destinations_is_written_twice)
{
    const std::string archive = archive_path("Twice.7z");
    write_test_archive(archive, "7z",
                       {file_entry("fomod/ModuleConfig.xml",
                                   config("<requiredInstallFiles>" + file("a/a.esp", "one.esp") +
                                          file("a/a.esp", "sub/two.esp") + "</requiredInstallFiles>")),
                        file_entry("a/a.esp", "A")});

    ASSERT_EQ(install(archive, {}), InstallStatus::installed) << all_lines();
    EXPECT_EQ(read_text_file(mod("Twice/one.esp")), "A");
    EXPECT_EQ(read_text_file(mod("Twice/sub/two.esp")), "A");
    // Both copies are counted, so the summary reports 2 files for one source.
    EXPECT_TRUE(said("Installed Twice into Main (2 files")) << all_lines();
}

TEST_F(ScriptInstallTest, the_choices_file_holds_the_chosen_options_by_name)
{
    const std::string archive = archive_path("Chosen.tar.gz");
    write_test_archive(archive, "tar.gz",
                       {file_entry("fomod/ModuleConfig.xml",
                                   config(one_group("SelectAny", option("A", "Optional", file("a/a.esp", "a.esp")) +
                                                                     option("B", "Optional", file("b/b.esp", "b.esp"))))),
                        file_entry("a/a.esp", "A"), file_entry("b/b.esp", "B")});

    // The choices file holds one tab-separated line per chosen option: step, group and option,
    // ending in a newline.
    ASSERT_EQ(install(archive, {{"Main", "G", "B"}}), InstallStatus::installed) << all_lines();
    const std::string text = read_text_file(choices_file_path("Game", "Main", "Chosen"));
    EXPECT_NE(text.find("Main\tG\tB\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Main\tG\tA"), std::string::npos) << text;
    // The file opens with a comment line.
    EXPECT_EQ(text[0], '#');

    // Read back, the same choices come out; the next install (a Replace)
    // finds them.
    target.replace = true;
    InstallPreparation again = prepare_install(archive, target, limits, InstallProgress(), nullptr);
    ASSERT_TRUE(again.probe.remembered);
    ASSERT_EQ(again.probe.remembered_choices.size(), 1u);
    EXPECT_EQ(again.probe.remembered_choices[0].option, "B");
    // The prepared install is dropped without installing, and its staging must be cleared as well.
    abandon_install(again);
    const std::string staging = installs_directory();
    EXPECT_TRUE(!fs::exists(staging) || fs::is_empty(staging));
}

// A new version of a scripted mod opens with the choices made for the
// version it updates, and once installed they are its own.
TEST_F(ScriptInstallTest, an_update_starts_from_the_old_versions_choices)
{
    // Writes the same two-option script under a new archive name, so two versions differ only in
    // name.
    const auto scripted = [this](const std::string& name) {
        const std::string archive = archive_path(name);
        write_test_archive(archive, "tar.gz",
                           {file_entry("fomod/ModuleConfig.xml",
                                       config(one_group("SelectAny", option("A", "Optional", file("a/a.esp", "a.esp")) +
                                                                         option("B", "Optional", file("b/b.esp", "b.esp"))))),
                            file_entry("a/a.esp", "A"), file_entry("b/b.esp", "B")});
        return archive;
    };
    ASSERT_EQ(install(scripted("Menu-1.tar.gz"), {{"Main", "G", "B"}}), InstallStatus::installed) << all_lines();

    // In update mode, preparing Menu-2 finds Menu-1's remembered choices, here the single choice
    // B.
    target.update = true;
    const std::string newer = scripted("Menu-2.tar.gz");
    InstallPreparation update = prepare_install(newer, target, limits, InstallProgress(), nullptr);
    ASSERT_TRUE(update.probe.remembered) << "the choices of Menu-1";
    ASSERT_EQ(update.probe.remembered_choices.size(), 1u);
    EXPECT_EQ(update.probe.remembered_choices[0].option, "B");
    abandon_install(update);

    // Installing the update with A replaces Menu-1. Its choices file moves to Menu-2 and now holds
    // A.
    ASSERT_EQ(install(newer, {{"Main", "G", "A"}}), InstallStatus::installed) << all_lines();
    EXPECT_FALSE(fs::exists(mod("Menu-1")));
    EXPECT_NE(read_text_file(choices_file_path("Game", "Main", "Menu-2")).find("Main\tG\tA\n"), std::string::npos);
    EXPECT_FALSE(fs::exists(choices_file_path("Game", "Main", "Menu-1")));
}

TEST_F(ScriptInstallTest, an_archive_without_a_script_is_no_scripted_install)
{
    const std::string archive = archive_path("Plain.zip");
    // "fomodish" only starts like the script folder, so its ModuleConfig.xml is not taken as a
    // script.
    write_test_archive(archive, "zip", {file_entry("Data/x.esp", "x"), file_entry("fomodish/ModuleConfig.xml", "x")});
    // A missing script is not an error: the status stays installed and found is false.
    const ScriptProbe plain = probe_install_script(archive, target, nullptr);
    EXPECT_EQ(plain.status, InstallStatus::installed);
    EXPECT_FALSE(plain.found);
}

// The choices file's text: comments, CR LF, a byte-order mark, bad lines.
TEST(ChoicesText, parses_lines_and_names_the_bad_ones)
{
    std::vector<std::string> problems;
    const std::vector<NamedChoice> named =
        parse_choices_text("\xEF\xBB\xBF# a comment\r\nStep\tGroup\tOption\r\n\nno tabs here\nS\tG\t\xE6\x97\xA5\n", problems);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named[0].step, "Step");
    EXPECT_EQ(named[0].group, "Group");
    EXPECT_EQ(named[0].option, "Option");
    // The non-ASCII option bytes come through unchanged.
    EXPECT_EQ(named[1].option, "\xE6\x97\xA5");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("line 4"), std::string::npos);
}

// Names, not positions: a new version that reorders, adds and drops options
// keeps what still exists and names what vanished.
TEST(NamedChoices, survive_a_reordered_script_and_name_the_vanished)
{
    // Options in script order are New, B, A, all without files, so only the mapping of names is
    // tested.
    InstallScript script;
    std::string error;
    std::vector<std::string> notes;
    ASSERT_TRUE(read_install_script(
        config(one_group("SelectAny", option("New", "Optional", "") + option("B", "Optional", "") +
                                          option("A", "Optional", ""))),
        script, error, notes))
        << error;
    std::vector<NamedChoice> unknown;
    const ScriptChoices choices =
        named_choices(script, {{"Main", "G", "A"}, {"Main", "G", "Gone"}}, FileStateOf(), unknown);
    // Step 0, group 0 holds one flag per option in script order. New and B are unset, and A, named
    // by the choices, is set: {0, 0, 1}.
    EXPECT_EQ(choices.chosen[0][0], (std::vector<char>{0, 0, 1}));
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].option, "Gone");
}

// The reader's records: order, names, images, flags, notes.
TEST(ScriptReader, reads_the_order_images_and_notes)
{
    InstallScript script;
    std::string error;
    std::vector<std::string> notes;
    // Steps are Descending, so Beta comes before Alpha. Groups are Ascending, so Ay comes before
    // Zed. Zed's plugins are Ascending, so First comes before Second. Backslashed image paths are
    // read with forward slashes.
    const std::string text = config(
        "<moduleImage path=\"fomod\\images\\top.png\"/>"
        "<moduleDependencies operator=\"And\"><gameDependency version=\"1.0\"/></moduleDependencies>"
        "<installSteps order=\"Descending\"><installStep name=\"Alpha\"><optionalFileGroups/></installStep>"
        "<installStep name=\"Beta\"><optionalFileGroups order=\"Ascending\">"
        "<group name=\"Zed\" type=\"SelectAny\"><plugins order=\"Ascending\">" +
        option("Second", "Optional", "", "<image path=\"images\\b.jpg\"/>") + option("First", "Optional", "") +
        "</plugins></group><group name=\"Ay\" type=\"SelectAll\"><plugins/></group></optionalFileGroups>"
        "</installStep></installSteps>");
    ASSERT_TRUE(read_install_script(text, script, error, notes)) << error;
    EXPECT_EQ(script.module_name, "Test Mod");
    EXPECT_EQ(script.module_image, "fomod/images/top.png");
    ASSERT_EQ(script.steps.size(), 2u);
    EXPECT_EQ(script.steps[0].name, "Beta");
    ASSERT_EQ(script.steps[0].groups.size(), 2u);
    EXPECT_EQ(script.steps[0].groups[0].name, "Ay");
    EXPECT_EQ(script.steps[0].groups[1].type, GroupType::any);
    EXPECT_EQ(script.steps[0].groups[1].options[0].name, "First");
    EXPECT_EQ(script.steps[0].groups[1].options[1].image, "images/b.jpg");
    EXPECT_EQ(script.steps[0].groups[1].options[1].description, "About Second");
    // The only note is the one saying the gameDependency counts as met.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("gameDependency counts as met"), std::string::npos);
}

// A file without a destination keeps its source's last name, made a path as
// any destination is: a name after a separator that starts with white space
// (a tab in an attribute reads as a space) ends up without it, as a
// destination written so would.
TEST(ScriptReader, an_empty_destination_is_the_sources_last_name_as_a_path)
{
    InstallScript script;
    std::string error;
    std::vector<std::string> notes;
    // The first source is c, a backslash, a tab, then c.esp. The reader sees the tab as a space
    // and the backslash as a separator, giving "c/ c.esp". The empty destination takes the last
    // name " c.esp", which loses its leading space as any destination would, leaving "c.esp".
    const std::string text = config("<requiredInstallFiles><file source=\"c\\\tc.esp\" destination=\"\"/>"
                                    "<file source=\"d/ d.esp\" destination=\"\"/></requiredInstallFiles>");
    ASSERT_TRUE(read_install_script(text, script, error, notes)) << error;
    ASSERT_EQ(script.required.size(), 2u);
    EXPECT_EQ(script.required[0].source, "c/ c.esp");
    EXPECT_EQ(script.required[0].destination, "c.esp");
    EXPECT_EQ(script.required[1].destination, "d.esp");
}

}  // namespace
