# The machine's own places that the program and its tools use, and two ways
# to prove that no test touches them. Sourced by test.sh.
#
#   tessaly_places_listing
#       names, sizes and modes of everything below the places a test could
#       touch: /var/lib, /etc, /usr/local, /usr/lib/udev and the home
#       directory (without the checkout and the compiler cache, which the
#       build itself writes).
#   tessaly_with_places absent|older|current BUILD_DIR COMMAND...
#       runs COMMAND in a mount namespace of its own in which the machine's
#       driver store, udev rules, polkit action, installed installer and
#       session logs are absent, or present holding an older or the current
#       driver; the machine itself is left as it is (every change lands in
#       overlays that go with the namespace). Fails, saying so, when COMMAND
#       wrote, changed or removed anything there (the overlays' upper layers,
#       with the content of every file, are compared). Needs root; without it
#       COMMAND runs as it is.

tessaly_places_excluded=()

tessaly_places_listing() {
    local prune=() path
    for path in "${tessaly_places_excluded[@]}"; do
        prune+=(-path "$path" -prune -o)
    done
    find /var/lib /etc /usr/local /usr/lib/udev "$HOME" -xdev "${prune[@]}" -printf '%p %s %m\n' 2>/dev/null |
        LC_ALL=C sort
}

# What the build writes on its own, left out of the listing.
tessaly_places_exclude_build() {
    local checkout=$1 cache
    tessaly_places_excluded=("$(cd "$checkout" && pwd -P)")
    cache=$(ccache -k cache_dir 2>/dev/null) && [ -n "$cache" ] && tessaly_places_excluded+=("$cache")
    return 0
}

tessaly_can_plant_places() {
    [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null &&
        unshare --mount --propagation private true 2>/dev/null
}

# Everything the overlays' upper layers hold: what was planted or removed,
# and anything written since, with each file's content. A directory the
# overlay only copied up (a file made and removed again in it, as the X
# server does with its compiled keymaps) is no change to the machine.
_tessaly_upper_listing() {
    local layer top path
    for layer in "$1"/*/; do
        top=$(cat "$layer/top")
        (cd "$layer/upper" && find . -mindepth 1 -printf '%p %y %s %m\n') | while read -r path type size mode; do
            if [ "$type" = d ] && [ -d "$layer/lower/$path" ] &&
                [ "$(stat -c %a "$layer/lower/$path")" = "$mode" ] && [ -z "$(ls -A "$layer/upper/$path")" ]; then
                continue
            fi
            echo "$top/${path#./} $type $size $mode"
        done
        (cd "$layer/upper" && find . -type f -exec sha256sum {} +) | sed "s#  \./#  $top/#"
    done | LC_ALL=C sort
}

# The body that runs inside the namespace: mounts the overlays, plants or
# removes the places, runs the command and compares the upper layers.
_tessaly_places_inside() {
    local mode=$1 build=$2 layers=$3 listings=$4
    shift 4
    local top overlays=(/var/lib /etc /usr)
    # The home directory is overlaid only when the build does not live in
    # it: the tests' screenshots and logs must survive the namespace.
    case "$(pwd -P)/" in
        "$(cd "$HOME" && pwd -P)"/*) echo "system places: the checkout is in $HOME, whose places stay as they are" ;;
        *) overlays+=("$HOME") ;;
    esac
    for top in "${overlays[@]}"; do
        local name
        name=$(echo "$top" | tr / _)
        mkdir -p "$layers/$name/upper" "$layers/$name/work" "$layers/$name/lower"
        echo "$top" >"$layers/$name/top"
        # The machine's own view, to tell a directory the overlay copied up
        # from one a test made.
        mount --bind "$top" "$layers/$name/lower" || { echo "system places: cannot look at $top"; return 97; }
        mount -t overlay overlay -o "lowerdir=$top,upperdir=$layers/$name/upper,workdir=$layers/$name/work" "$top" ||
            { echo "system places: cannot overlay $top"; return 97; }
    done

    local store=/var/lib/korvel/driver-store rules=70-korvel-tessaly.rules
    local policy=/usr/share/polkit-1/actions/com.korvel.driver-installer.policy
    local logs=$HOME/.local/state/tessaly-os-update
    rm -rf /var/lib/korvel "/etc/udev/rules.d/$rules" "/usr/lib/udev/rules.d/$rules" "$policy" \
        /usr/sbin/korvel-driver-installer /usr/local/sbin/korvel-driver-installer "$logs"
    if [ "$mode" != absent ]; then
        mkdir -p "$store" /etc/udev/rules.d /usr/lib/udev/rules.d "$(dirname "$policy")" "$logs"
        if [ "$mode" = older ]; then
            sed 's#^DriverVer .*#DriverVer   = 01/01/2020,4.0.0.0#' "$build/drivers/package/korvelwinusb.inf" \
                >"$store/oem0.inf"
        else
            cp "$build/drivers/package/korvelwinusb.inf" "$store/oem0.inf"
        fi
        echo korvelwinusb.inf >"$store/oem0.inf.original-name"
        echo "# The Aurin Tessaly on USB: an older version" | tee "/etc/udev/rules.d/$rules" \
            >"/usr/lib/udev/rules.d/$rules"
        printf '<?xml version="1.0"?>\n<policyconfig/>\n' >"$policy"
        # The machine's own installer must never be started by a test: it
        # says so, fails, and leaves a mark that the listing shows.
        printf '#!/bin/sh\necho "the machine'"'"'s own korvel-driver-installer ran" >&2\n: >%s/installer-ran\nexit 1\n' \
            /var/lib/korvel >/usr/sbin/korvel-driver-installer
        chmod 0755 /usr/sbin/korvel-driver-installer
        chmod 0700 "$logs"
        local i
        for i in 0 1 2 3 4 5 6 7 8 9; do
            echo "an earlier session" >"$logs/session-20200101-00000$i-000-1$i.log"
            chmod 0600 "$logs/session-20200101-00000$i-000-1$i.log"
        done
    fi

    _tessaly_upper_listing "$layers" >"$listings/before"
    local status=0
    "$@" || status=$?
    _tessaly_upper_listing "$layers" >"$listings/after"
    if ! diff -u "$listings/before" "$listings/after" >"$listings/changes"; then
        echo "system places: the tests changed the machine's places (with them $mode):"
        head -n 40 "$listings/changes"
        return 98
    fi
    return "$status"
}

tessaly_with_places() {
    local mode=$1 build=$2
    shift 2
    if ! tessaly_can_plant_places; then
        echo "system places: not $mode for this run (needs root and mount namespaces)"
        "$@"
        return
    fi
    local layers listings status=0
    layers=$(mktemp -d)
    listings=$(mktemp -d)
    echo "system places: $mode (driver store, udev rules, polkit action, installer, session logs)"
    export -f tessaly_places_listing _tessaly_places_inside _tessaly_upper_listing
    unshare --mount --propagation private bash -c '_tessaly_places_inside "$@"' places "$mode" \
        "$(cd "$build" && pwd -P)" "$layers" "$listings" "$@" || status=$?
    rm -rf "$layers" "$listings"
    return "$status"
}
