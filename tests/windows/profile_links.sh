# Wine links a new prefix's profile folders (Documents, Desktop and the rest)
# to the real home. A script that makes a prefix of its own sources this and
# points them into its own temporary folder once the prefix exists, so that
# nothing it moves, deletes or undoes can reach the user's files.
#   point_profile_links FOLDER   the links of $WINEPREFIX lead into FOLDER;
#                                fails when one still leads elsewhere
point_profile_links() {
    local users name
    users="$WINEPREFIX/drive_c/users/$(id -un)"
    for name in Desktop Documents Downloads Music Pictures Templates Videos; do
        [ -L "$users/$name" ] || continue
        mkdir -p "$1/$name"
        ln -sfn "$1/$name" "$users/$name"
    done
    for name in "$users"/*; do
        [ -L "$name" ] || continue
        case "$(readlink "$name")" in
            "$1"/*) ;;
            *) echo "the prefix's \"$name\" still leads to $(readlink "$name")" >&2; return 1 ;;
        esac
    done
}
