/*
 * Reads fomod installer XML from memory into plain records. read_install_script hands the bytes to
 * parse, which refuses scripts that are too large, broken or declare a document type. A Reader
 * then walks <config> into an InstallScript: the module's name, image and dependencies, the
 * required files, the steps with their groups and options, and the conditional patterns. Every
 * path goes through normalise_script_path. A path that leaves the mod, or conditions nested too
 * deep, throw ScriptRefused, which is turned into `error` at the top, and the script is reset. The
 * Reader numbers every file across the whole script in document order and collects deduplicated
 * notes. read_script_info reads info.xml's <fomod> fields through the same parse.
 */
#include "install/install_script.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace {

// A script the reader refuses; caught at the top.
struct ScriptRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A missing attribute yields an empty string, not an error.
std::string attribute(const pugi::xml_node& node, const char* name)
{
    return node.attribute(name).as_string();
}

// Only these two spellings count, so "True" or "yes" reads as false.
bool yes(const pugi::xml_node& node, const char* name)
{
    const std::string value = attribute(node, name);
    return value == "true" || value == "1";
}

// Only ASCII space, tab, CR and LF are trimmed: "  A b \n" becomes "A b", and all-space text
// becomes empty.
std::string trimmed(std::string text)
{
    const char* space = " \t\r\n";
    const size_t first = text.find_first_not_of(space);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

// A missing or unknown name falls back to optional.
OptionType option_type(const std::string& name)
{
    if (name == "Required")
        return OptionType::required;
    if (name == "Recommended")
        return OptionType::recommended;
    if (name == "NotUsable")
        return OptionType::not_usable;
    if (name == "CouldBeUsable")
        return OptionType::could_be_usable;
    return OptionType::optional;
}

// A missing or unknown name falls back to any.
GroupType group_type(const std::string& name)
{
    if (name == "SelectExactlyOne")
        return GroupType::exactly_one;
    if (name == "SelectAtMostOne")
        return GroupType::at_most_one;
    if (name == "SelectAtLeastOne")
        return GroupType::at_least_one;
    if (name == "SelectAll")
        return GroupType::all;
    return GroupType::any;
}

class Reader {
public:
    // The Reader keeps a reference to the caller's notes, so the vector must outlive it.
    explicit Reader(std::vector<std::string>& notes) : notes_(notes) {}

    void read(const pugi::xml_node& config, InstallScript& script)
    {
        script.module_name = trimmed(config.child("moduleName").text().as_string());
        const pugi::xml_node image = config.child("moduleImage");
        if (image)
            script.module_image = path(attribute(image, "path"), "image");
        // A missing moduleDependencies gives the default condition, `always`, with no parts.
        script.module_condition = condition(config.child("moduleDependencies"), 0);
        script.required = files(config.child("requiredInstallFiles"));
        const pugi::xml_node steps = config.child("installSteps");
        for (const pugi::xml_node& node : steps.children("installStep"))
            script.steps.push_back(step(node));
        // Steps are sorted only after their files are read, so a file's `order` reflects the
        // document and not the sorted order.
        ordered(script.steps, attribute(steps, "order"));
        // A missing child yields an empty node, so the chain simply runs the loop zero times.
        for (const pugi::xml_node& node : config.child("conditionalFileInstalls").child("patterns").children("pattern")) {
            ConditionalInstall install;
            install.condition = condition(node.child("dependencies"), 0);
            install.files = files(node.child("files"));
            script.conditional.push_back(std::move(install));
        }
    }

private:
    std::string path(const std::string& text, const char* what)
    {
        std::string normalised;
        if (!normalise_script_path(text, normalised))
            throw ScriptRefused("the " + std::string(what) + " \"" + text + "\" leaves the mod");
        return normalised;
    }

    template <typename Item>
    static void ordered(std::vector<Item>& items, const std::string& order)
    {
        // Any other value, including a missing or unknown one, sorts ascending by name.
        if (order == "Explicit")
            return;
        const bool descending = order == "Descending";
        // stable_sort keeps equal names in document order. std::string comparison works byte by
        // byte, so letter case counts and "Z" sorts before "b".
        std::stable_sort(items.begin(), items.end(), [descending](const Item& a, const Item& b) {
            return descending ? b.name < a.name : a.name < b.name;
        });
    }

    // Top-level conditions start at depth 0, and each nested <dependencies> adds one. Depth 64 is
    // still read, while a condition one level deeper is refused.
    ScriptCondition condition(const pugi::xml_node& node, size_t depth)
    {
        ScriptCondition result;
        // An absent element gives a condition of kind `always` with no parts.
        if (!node)
            return result;
        if (depth > max_condition_depth)
            throw ScriptRefused("its conditions nest deeper than " + std::to_string(max_condition_depth) + " levels");
        // Anything but "Or", a missing operator included, means every part must hold.
        result.kind = attribute(node, "operator") == "Or" ? ScriptCondition::any_of : ScriptCondition::all_of;
        for (const pugi::xml_node& part : node.children()) {
            // Text and comment nodes inside the element are skipped.
            if (part.type() != pugi::node_element)
                continue;
            const std::string name = part.name();
            ScriptCondition leaf;
            if (name == "fileDependency") {
                leaf.kind = ScriptCondition::file;
                leaf.name = path(attribute(part, "file"), "file");
                leaf.value = attribute(part, "state");
            } else if (name == "flagDependency") {
                leaf.kind = ScriptCondition::flag;
                leaf.name = attribute(part, "flag");
                leaf.value = attribute(part, "value");
            } else if (name == "dependencies") {
                // A nested group keeps its own operator and becomes a single part of this one.
                leaf = condition(part, depth + 1);
            } else {
                // gameDependency, fommDependency, foseDependency and the like.
                note("the script's " + name + " counts as met");
                continue;
            }
            result.parts.push_back(std::move(leaf));
        }
        return result;
    }

    // The linear search keeps each note once, however many times the script triggers it.
    void note(const std::string& text)
    {
        if (std::find(notes_.begin(), notes_.end(), text) == notes_.end())
            notes_.push_back(text);
    }

    std::vector<ScriptFile> files(const pugi::xml_node& list)
    {
        std::vector<ScriptFile> result;
        for (const pugi::xml_node& node : list.children()) {
            const bool is_file = std::strcmp(node.name(), "file") == 0;
            if (!is_file && std::strcmp(node.name(), "folder") != 0)
                continue;
            ScriptFile file;
            file.folder = !is_file;
            file.source = path(attribute(node, "source"), "source");
            // A folder may have an empty source, meaning the folder that holds `fomod` itself; a
            // file may not.
            if (file.source.empty() && is_file)
                throw ScriptRefused("a file without a source");
            // Without a destination a file or folder keeps its source's path.
            const pugi::xml_attribute destination = node.attribute("destination");
            // A destination attribute that is present but empty normalises to empty and is kept
            // that way; a missing attribute copies the source.
            file.destination = destination ? path(destination.as_string(), "destination") : file.source;
            if (is_file && file.destination.empty()) {
                // The source's last name, made a path as any destination is
                // (" x.esp" after a separator is "x.esp").
                const size_t cut = file.source.rfind('/');
                // Source "data/x.esp" with an empty destination cuts after position 4, giving the
                // destination "x.esp".
                file.destination =
                    path(cut == std::string::npos ? file.source : file.source.substr(cut + 1), "destination");
            }
            // A missing or non-numeric priority reads as 0.
            file.priority = node.attribute("priority").as_int(0);
            file.always_install = yes(node, "alwaysInstall");
            file.install_if_usable = yes(node, "installIfUsable");
            // The counter runs across the required, option and conditional file lists alike.
            file.order = next_order_++;
            result.push_back(std::move(file));
        }
        return result;
    }

    ScriptOption option(const pugi::xml_node& node)
    {
        ScriptOption option;
        option.name = trimmed(attribute(node, "name"));
        option.description = trimmed(node.child("description").text().as_string());
        if (const pugi::xml_node image = node.child("image"))
            option.image = path(attribute(image, "path"), "image");
        option.files = files(node.child("files"));
        for (const pugi::xml_node& flag : node.child("conditionFlags").children("flag"))
            option.flags.push_back({attribute(flag, "name"), flag.text().as_string()});
        const pugi::xml_node descriptor = node.child("typeDescriptor");
        // A plain <type> wins over dependencyType. When neither is present, the type stays
        // optional.
        if (const pugi::xml_node plain = descriptor.child("type")) {
            option.type = option_type(attribute(plain, "name"));
        } else if (const pugi::xml_node dependent = descriptor.child("dependencyType")) {
            // A missing defaultType reads as an empty name, which gives optional.
            option.type = option_type(attribute(dependent.child("defaultType"), "name"));
            for (const pugi::xml_node& pattern : dependent.child("patterns").children("pattern"))
                option.patterns.push_back(
                    {condition(pattern.child("dependencies"), 0), option_type(attribute(pattern.child("type"), "name"))});
        }
        return option;
    }

    ScriptStep step(const pugi::xml_node& node)
    {
        ScriptStep step;
        step.name = trimmed(attribute(node, "name"));
        step.visible = condition(node.child("visible"), 0);
        const pugi::xml_node groups = node.child("optionalFileGroups");
        for (const pugi::xml_node& group_node : groups.children("group")) {
            ScriptGroup group;
            group.name = trimmed(attribute(group_node, "name"));
            group.type = group_type(attribute(group_node, "type"));
            const pugi::xml_node plugins = group_node.child("plugins");
            for (const pugi::xml_node& plugin : plugins.children("plugin"))
                group.options.push_back(option(plugin));
            // Options are sorted within their own group, and groups are sorted within their step
            // below.
            ordered(group.options, attribute(plugins, "order"));
            step.groups.push_back(std::move(group));
        }
        ordered(step.groups, attribute(groups, "order"));
        return step;
    }

    std::vector<std::string>& notes_;
    size_t next_order_ = 0;
};

// The parsed document, or a reason.
bool parse(const std::string& bytes, pugi::xml_document& document, std::string& error)
{
    // A script of exactly max_install_script_bytes is still read; only a larger one is refused.
    if (bytes.size() > max_install_script_bytes) {
        error = "the installer script is larger than 16 MB";
        return false;
    }
    // The document type is kept as a node so that it can be refused: no
    // entity it declares is ever expanded.
    const pugi::xml_parse_result result = document.load_buffer(
        bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_doctype, pugi::encoding_auto);
    if (!result) {
        error = std::string("the installer script is not well-formed XML: ") + result.description() + " at byte " +
                std::to_string(result.offset);
        return false;
    }
    // Only the document's top-level children are checked, since that is where the parser puts the
    // doctype node.
    for (const pugi::xml_node& node : document.children())
        if (node.type() == pugi::node_doctype) {
            error = "the installer script declares a document type (entities are not expanded)";
            return false;
        }
    return true;
}

}  // namespace

bool normalise_script_path(const std::string& path, std::string& normalised)
{
    normalised.clear();
    // The NUL check comes first, on the raw text.
    if (path.find('\0') != std::string::npos)
        return false;
    std::string text = path;
    // Backslashes are turned into '/' before the checks, so "..\x" is caught as a ".." part.
    std::replace(text.begin(), text.end(), '\\', '/');
    const std::string spaces = " \t\r\n";
    const size_t first = text.find_first_not_of(spaces);
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(spaces) - first + 1);
    if (!text.empty() && text[0] == '/')
        return false;
    // A second character of ':' is taken as a drive letter, as in "C:x" or "C:/x".
    if (text.size() >= 2 && text[1] == ':')
        return false;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string part = text.substr(start, end - start);
        // A ".." anywhere refuses the path, even one like "a/../a" that would stay inside.
        if (part == "..")
            return false;
        if (!part.empty() && part != ".")
            normalised += (normalised.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return true;
}

const char* option_type_name(OptionType type)
{
    switch (type) {
    case OptionType::required: return "Required";
    case OptionType::optional: return "Optional";
    case OptionType::recommended: return "Recommended";
    case OptionType::not_usable: return "NotUsable";
    case OptionType::could_be_usable: return "CouldBeUsable";
    }
    // Reached only for a value outside the enumerators.
    return "Optional";
}

bool read_install_script(const std::string& bytes, InstallScript& script, std::string& error,
                         std::vector<std::string>& notes)
{
    // The record is cleared first, so nothing from a previous read survives.
    script = InstallScript();
    try {
        pugi::xml_document document;
        if (!parse(bytes, document, error))
            return false;
        const pugi::xml_node config = document.child("config");
        if (!config) {
            error = "the installer script has no <config> element";
            return false;
        }
        Reader(notes).read(config, script);
        return true;
    } catch (const ScriptRefused& refused) {
        error = refused.what();
    } catch (const std::exception& failure) {
        error = std::string("the installer script cannot be read: ") + failure.what();
    }
    // The record is reset again, so a partly read script is never handed back.
    script = InstallScript();
    return false;
}

bool read_script_info(const std::string& bytes, ScriptInfo& info)
{
    info = ScriptInfo();
    try {
        pugi::xml_document document;
        std::string error;
        // The same limits apply as for ModuleConfig.xml; the reason for a failure is discarded.
        if (!parse(bytes, document, error))
            return false;
        const pugi::xml_node root = document.child("fomod");
        // The root element must be <fomod>; any other root gives false and an empty record.
        if (!root)
            return false;
        info.name = trimmed(root.child("Name").text().as_string());
        info.author = trimmed(root.child("Author").text().as_string());
        info.version = trimmed(root.child("Version").text().as_string());
        info.website = trimmed(root.child("Website").text().as_string());
        return true;
    } catch (const std::exception&) {
        info = ScriptInfo();
        return false;
    }
}
