/*
 * Decides what an installer script's choices mean, over a step-by-group-by-option grid of chosen
 * marks that no_choices shapes. Flags build up in step order: a step adds its chosen options'
 * flags only while its visible condition holds on the flags of the steps before it, and option
 * types come from those same earlier flags. So apply_group_rules, click_option and named_choices
 * recompute the flags and sweep steps in order. script_files_to_install turns the final grid into
 * files sorted by priority; SelectedFiles matches archive entries to them by case-folded source,
 * and SelectedPlaces lets the highest rank keep each destination path.
 */
#include "install/install_script_plan.h"

#include <algorithm>

#include "install/install_names.h"

namespace {

bool is_radio(GroupType type)
{
    return type == GroupType::exactly_one || type == GroupType::at_most_one;
}

// Only the exact spellings "Active" and "Inactive" name those states; any other text compares as
// missing.
FileState state_named(const std::string& state)
{
    if (state == "Active")
        return FileState::active;
    if (state == "Inactive")
        return FileState::inactive;
    return FileState::missing;
}

// When two chosen options of a step set one flag name, the later in group and option order wins.
// `chosen` must match the step's shape, since indices are not checked.
void add_flags(const ScriptStep& step, const std::vector<std::vector<char>>& chosen, ScriptFlags& flags)
{
    for (size_t g = 0; g < step.groups.size(); ++g)
        for (size_t o = 0; o < step.groups[g].options.size(); ++o)
            if (chosen[g][o])
                for (const ScriptFlag& flag : step.groups[g].options[o].flags)
                    flags[flag.name] = flag.value;
}

// One group under its rules, its options' types given.
void apply_rules(const ScriptGroup& group, const std::vector<OptionType>& types, std::vector<char>& chosen, bool fresh)
{
    const size_t count = group.options.size();
    const auto usable = [&types](size_t o) { return types[o] != OptionType::not_usable; };
    // Forcing comes first: Required options are chosen, NotUsable ones cleared, and every usable
    // option of a SelectAll group chosen.
    for (size_t o = 0; o < count; ++o) {
        if (types[o] == OptionType::required)
            chosen[o] = 1;
        if (!usable(o) || (group.type == GroupType::all))
            chosen[o] = usable(o) ? 1 : 0;
    }
    // Recommended options join checkbox groups only on a first visit; radio groups weigh them
    // below.
    if (fresh && !is_radio(group.type))
        for (size_t o = 0; o < count; ++o)
            if (types[o] == OptionType::recommended)
                chosen[o] = 1;
    // The kept option is the first Required one, else the first chosen, else on a first visit the
    // first Recommended; the rest are cleared, and keep == count clears them all. Example: types
    // {Optional, Recommended, Optional} with {0, 0, 1} keep option 2, since a chosen option
    // outranks a Recommended one.
    if (is_radio(group.type)) {
        // A Required option is the one; else the first chosen.
        size_t keep = count;
        for (size_t o = 0; o < count && keep == count; ++o)
            if (types[o] == OptionType::required)
                keep = o;
        for (size_t o = 0; o < count && keep == count; ++o)
            if (chosen[o])
                keep = o;
        if (fresh && keep == count)
            for (size_t o = 0; o < count && keep == count; ++o)
                if (types[o] == OptionType::recommended)
                    keep = o;
        for (size_t o = 0; o < count; ++o)
            chosen[o] = o == keep ? 1 : 0;
    }
    // An empty SelectExactlyOne or SelectAtLeastOne group gets its first Recommended option on any
    // visit, else its first usable one; if every option is NotUsable, pick stays count and the
    // group stays empty.
    const bool needs_one = group.type == GroupType::exactly_one || group.type == GroupType::at_least_one;
    if (needs_one && std::find(chosen.begin(), chosen.end(), 1) == chosen.end()) {
        size_t pick = count;
        for (size_t o = 0; o < count && pick == count; ++o)
            if (types[o] == OptionType::recommended)
                pick = o;
        for (size_t o = 0; o < count && pick == count; ++o)
            if (usable(o))
                pick = o;
        if (pick < count)
            chosen[pick] = 1;
    }
}

std::vector<OptionType> group_types(const ScriptGroup& group, const ScriptFlags& flags, const FileStateOf& file_state)
{
    std::vector<OptionType> types;
    for (const ScriptOption& option : group.options)
        types.push_back(current_option_type(option, flags, file_state));
    return types;
}

// Folds only 'A' to 'Z', so lengths and offsets match those of the original text.
std::string ascii_lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

bool condition_met(const ScriptCondition& condition, const ScriptFlags& flags, const FileStateOf& file_state)
{
    switch (condition.kind) {
    case ScriptCondition::always: return true;
    case ScriptCondition::flag: {
        // A flag never set is compared as an empty value.
        const auto found = flags.find(condition.name);
        return (found == flags.end() ? std::string() : found->second) == condition.value;
    }
    case ScriptCondition::file:
        return (file_state ? file_state(condition.name) : FileState::missing) == state_named(condition.value);
    case ScriptCondition::all_of:
        for (const ScriptCondition& part : condition.parts)
            if (!condition_met(part, flags, file_state))
                return false;
        return true;
    case ScriptCondition::any_of:
        for (const ScriptCondition& part : condition.parts)
            if (condition_met(part, flags, file_state))
                return true;
        // An any_of with no parts holds, like an empty all_of.
        return condition.parts.empty();
    }
    return true;
}

ScriptFlags flags_before(const InstallScript& script, const ScriptChoices& choices, size_t step,
                         const FileStateOf& file_state)
{
    ScriptFlags flags;
    // Each call walks from step 0: a step counts only if its visible condition holds on the flags
    // of the steps before it, so hidden choices are kept but add nothing. A `step` past the end
    // stops at the last step.
    for (size_t s = 0; s < step && s < script.steps.size(); ++s)
        if (condition_met(script.steps[s].visible, flags, file_state))
            add_flags(script.steps[s], choices.chosen[s], flags);
    return flags;
}

bool step_visible(const InstallScript& script, const ScriptChoices& choices, size_t step,
                  const FileStateOf& file_state)
{
    return condition_met(script.steps[step].visible, flags_before(script, choices, step, file_state), file_state);
}

OptionType current_option_type(const ScriptOption& option, const ScriptFlags& flags, const FileStateOf& file_state)
{
    // The first pattern whose condition holds gives the type, else the option's own type.
    for (const TypePattern& pattern : option.patterns)
        if (condition_met(pattern.condition, flags, file_state))
            return pattern.type;
    return option.type;
}

ScriptChoices no_choices(const InstallScript& script)
{
    ScriptChoices choices;
    for (const ScriptStep& step : script.steps) {
        std::vector<std::vector<char>> groups;
        for (const ScriptGroup& group : step.groups)
            groups.emplace_back(group.options.size(), 0);
        choices.chosen.push_back(std::move(groups));
    }
    return choices;
}

void apply_group_rules(const InstallScript& script, ScriptChoices& choices, size_t step,
                       const FileStateOf& file_state, bool fresh)
{
    // Applied whether or not the step is visible now, so its kept choices stay valid for when it
    // shows again.
    const ScriptFlags flags = flags_before(script, choices, step, file_state);
    const ScriptStep& shown = script.steps[step];
    for (size_t g = 0; g < shown.groups.size(); ++g)
        apply_rules(shown.groups[g], group_types(shown.groups[g], flags, file_state), choices.chosen[step][g], fresh);
}

ScriptChoices default_choices(const InstallScript& script, const FileStateOf& file_state)
{
    ScriptChoices choices = no_choices(script);
    // In order, so step s sees the flags of the defaults already set for the earlier steps.
    for (size_t s = 0; s < script.steps.size(); ++s)
        apply_group_rules(script, choices, s, file_state, true);
    return choices;
}

bool option_locked(const ScriptGroup& group, OptionType type)
{
    return type == OptionType::required || type == OptionType::not_usable || group.type == GroupType::all;
}

void click_option(const InstallScript& script, ScriptChoices& choices, size_t step, size_t group, size_t option,
                  const FileStateOf& file_state)
{
    if (step >= script.steps.size() || group >= script.steps[step].groups.size() ||
        option >= script.steps[step].groups[group].options.size())
        return;
    const ScriptGroup& clicked = script.steps[step].groups[group];
    const ScriptFlags flags = flags_before(script, choices, step, file_state);
    // Locked by the type the current flags give, the same type apply_rules forces.
    if (option_locked(clicked, current_option_type(clicked.options[option], flags, file_state)))
        return;
    std::vector<char>& chosen = choices.chosen[step][group];
    if (is_radio(clicked.type)) {
        // Read before clearing: clicking the chosen option of SelectExactlyOne keeps it chosen,
        // while in SelectAtMostOne it clears the group.
        const bool again = chosen[option] != 0;
        std::fill(chosen.begin(), chosen.end(), 0);
        // A second click on the one chosen of SelectAtMostOne chooses none.
        chosen[option] = clicked.type == GroupType::at_most_one && again ? 0 : 1;
    } else {
        chosen[option] = chosen[option] ? 0 : 1;
        // Unticking the only chosen option of SelectAtLeastOne is undone here.
        if (clicked.type == GroupType::at_least_one && std::find(chosen.begin(), chosen.end(), 1) == chosen.end())
            chosen[option] = 1;  // the last one stays
    }
    // From the clicked step onward, without fresh: Recommended options are not re-added, but types
    // changed by the new flags are forced again and emptied groups that need one are refilled.
    for (size_t s = step; s < script.steps.size(); ++s)
        apply_group_rules(script, choices, s, file_state, false);
}

std::vector<NamedChoice> parse_choices_text(const std::string& text, std::vector<std::string>& problems)
{
    std::vector<NamedChoice> named;
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    size_t number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Lines are numbered from 1, skipped ones included, so a problem names the line an editor
        // shows.
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const size_t first = line.find('\t');
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        // Exactly two tabs: "Main\tTextures\tHigh" gives {"Main", "Textures", "High"}; a line with
        // one or three tabs is reported and skipped, while empty fields pass.
        if (second == std::string::npos || line.find('\t', second + 1) != std::string::npos) {
            problems.push_back("line " + std::to_string(number) + " is not STEP<TAB>GROUP<TAB>OPTION");
            continue;
        }
        named.push_back({line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)});
    }
    return named;
}

std::string choices_text(const InstallScript& script, const ScriptChoices& choices, const FileStateOf& file_state)
{
    std::string text = "# The options chosen: STEP<TAB>GROUP<TAB>OPTION\n";
    // Flags build up as in flags_before, so only shown steps write lines or add flags.
    ScriptFlags flags;
    for (size_t s = 0; s < script.steps.size(); ++s) {
        const ScriptStep& step = script.steps[s];
        if (!condition_met(step.visible, flags, file_state))
            continue;
        for (size_t g = 0; g < step.groups.size(); ++g)
            for (size_t o = 0; o < step.groups[g].options.size(); ++o)
                if (choices.chosen[s][g][o])
                    text += step.name + "\t" + step.groups[g].name + "\t" + step.groups[g].options[o].name + "\n";
        add_flags(step, choices.chosen[s], flags);
    }
    return text;
}

ScriptChoices named_choices(const InstallScript& script, const std::vector<NamedChoice>& named,
                            const FileStateOf& file_state, std::vector<NamedChoice>& unknown)
{
    ScriptChoices choices = no_choices(script);
    std::vector<char> matched(named.size(), 0);
    for (size_t s = 0; s < script.steps.size(); ++s) {
        const ScriptStep& step = script.steps[s];
        // Built from the earlier steps already matched and ruled in this loop, so types and
        // visibility follow the named choices before this step.
        const ScriptFlags flags = flags_before(script, choices, s, file_state);
        for (size_t g = 0; g < step.groups.size(); ++g) {
            const ScriptGroup& group = step.groups[g];
            bool any = false;
            for (size_t n = 0; n < named.size(); ++n) {
                // Names must match exactly, letter case included; each line picks the first option
                // bearing its name.
                if (named[n].step != step.name || named[n].group != group.name)
                    continue;
                for (size_t o = 0; o < group.options.size(); ++o)
                    if (group.options[o].name == named[n].option) {
                        choices.chosen[s][g][o] = 1;
                        // A line counts as matched once its option is found, even if the rules
                        // then clear it or its step is hidden, so it never lands in `unknown`.
                        matched[n] = 1;
                        any = true;
                        break;
                    }
            }
            // A named group keeps its named options under the rules, without Recommended
            // additions; a group no line named gets its defaults.
            apply_rules(group, group_types(group, flags, file_state), choices.chosen[s][g], !any);
        }
    }
    for (size_t n = 0; n < named.size(); ++n)
        if (!matched[n])
            unknown.push_back(named[n]);
    return choices;
}

std::vector<ScriptFile> script_files_to_install(const InstallScript& script, const ScriptChoices& choices,
                                                const FileStateOf& file_state)
{
    // Gathered as required files, then each shown step's option files, then conditional installs;
    // stable_sort keeps this order where priority and `order` both tie.
    std::vector<ScriptFile> files = script.required;
    ScriptFlags flags;
    for (size_t s = 0; s < script.steps.size(); ++s) {
        const ScriptStep& step = script.steps[s];
        if (!condition_met(step.visible, flags, file_state))
            continue;
        for (size_t g = 0; g < step.groups.size(); ++g)
            for (size_t o = 0; o < step.groups[g].options.size(); ++o) {
                const ScriptOption& option = step.groups[g].options[o];
                const bool chosen = choices.chosen[s][g][o] != 0;
                // Usability follows the flags before this step; an unchosen option's file still
                // goes in when always_install, or install_if_usable while the option is usable.
                const bool usable = current_option_type(option, flags, file_state) != OptionType::not_usable;
                for (const ScriptFile& file : option.files)
                    if (chosen || file.always_install || (file.install_if_usable && usable))
                        files.push_back(file);
            }
        add_flags(step, choices.chosen[s], flags);
    }
    for (const ConditionalInstall& install : script.conditional)
        if (condition_met(install.condition, flags, file_state))
            files.insert(files.end(), install.files.begin(), install.files.end());
    // A file's index in this sorted list becomes its rank in SelectedFiles, and a higher rank wins
    // a path in SelectedPlaces.
    std::stable_sort(files.begin(), files.end(), [](const ScriptFile& a, const ScriptFile& b) {
        return a.priority != b.priority ? a.priority < b.priority : a.order < b.order;
    });
    return files;
}

SelectedFiles::SelectedFiles(std::vector<ScriptFile> files, const std::string& root)
    : files_(std::move(files)), root_(root.empty() ? std::string() : ascii_lower(root) + "/"),
      matched_(files_.size(), 0)
{
    // A file's rank is its index in files_. Plain sources are keyed by root_ plus the folded
    // source for a direct lookup; folders are checked as prefixes in targets_of.
    for (size_t i = 0; i < files_.size(); ++i) {
        if (files_[i].folder)
            folders_.push_back(i);
        else
            by_source_.emplace(root_ + ascii_lower(files_[i].source), i);
    }
}

bool SelectedFiles::targets_of(const std::string& path, std::vector<SelectedTarget>& targets,
                               std::string& problem) const
{
    targets.clear();
    const std::string folded = ascii_lower(path);
    // A destination that entry_path_problem rejects stops the search with the reason in `problem`,
    // leaving earlier targets in place; only accepted targets mark their file as matched.
    const auto add = [&](size_t rank, const std::string& destination) {
        const std::string why = entry_path_problem(destination.data(), destination.size());
        if (!why.empty()) {
            problem = "the installer script's destination \"" + destination + "\": " + why;
            return false;
        }
        matched_[rank] = 1;
        targets.push_back({destination, rank});
        return true;
    };
    // Exact matches come in rank order, since a multimap keeps equal keys in insertion order.
    const auto found = by_source_.equal_range(folded);
    for (auto it = found.first; it != found.second; ++it)
        if (!add(it->second, files_[it->second].destination))
            return false;
    for (const size_t i : folders_) {
        const ScriptFile& folder = files_[i];
        std::string prefix = root_ + ascii_lower(folder.source);
        if (!prefix.empty() && prefix.back() != '/')
            prefix += '/';
        // The entry must lie strictly below the folder, so the folder's own entry matches nothing.
        if (folded.size() <= prefix.size() || folded.compare(0, prefix.size(), prefix) != 0)
            continue;
        // Cut from the unfolded path, so the destination keeps the entry's letter case. Example:
        // root "Data", folder "Textures" going to "Tex", entry "data/textures/A.dds": prefix
        // "data/textures/", target "Tex/A.dds".
        const std::string rest = path.substr(prefix.size());
        if (!add(i, folder.destination.empty() ? rest : folder.destination + "/" + rest))
            return false;
    }
    return true;
}

std::string SelectedFiles::missing_source() const
{
    // Names only the lowest-ranked unmatched file; a folder counts as matched once an entry below
    // it was accepted.
    for (size_t i = 0; i < files_.size(); ++i)
        if (!matched_[i])
            return std::string("the installer script's ") + (files_[i].folder ? "folder" : "source") + " \"" +
                   files_[i].source + "\" is not in the archive";
    return std::string();
}

bool SelectedPlaces::claim(const SelectedTarget& target)
{
    // Keyed folded, so paths differing only in ASCII case share one holder.
    const auto [place, fresh] = ranks_.emplace(ascii_lower(target.path), target.rank);
    if (fresh)
        return true;
    // A higher holder refuses the target; an equal or lower one is replaced. Example: with the
    // path held by rank 3, rank 2 is refused and rank 5 takes the path.
    if (place->second > target.rank)
        return false;
    place->second = target.rank;
    return true;
}
