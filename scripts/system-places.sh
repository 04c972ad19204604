# The machine's own places that the program and its tools use, and two ways
# to prove that no test touches them. Sourced by test.sh.
#
#   tessaly_places_listing
#       names, sizes and modes of everything below the places a test could
#       touch: /var/lib, /etc, /usr/local, /usr/lib/udev and the home
#       directory (without the checkout and the compiler cache, which the
#       build itself writes).
#   tessaly_with_places absent|older BUILD_DIR COMMAND...
#       runs COMMAND in a mount namespace of its own in which the machine's
#       driver store, udev rules, polkit action, installed installer and
#       session logs are absent, or present holding an older driver; the
#       machine itself is left as it is (every change lands in overlays that
#       go with the namespace). Fails, saying so, when COMMAND changed the
#       listing inside. Needs root; without it COMMAND runs as it is.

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

# The body that runs inside the namespace: mounts the overlays, plants or
# removes the places, runs the command and compares the listings.
_tessaly_places_inside() {
    local mode=$1 build=$2 layers=$3
    shift 3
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
        mkdir -p "$layers/$name/upper" "$layers/$name/work"
        mount -t overlay overlay -o "lowerdir=$top,upperdir=$layers/$name/upper,workdir=$layers/$name/work" "$top" ||
            { echo "system places: cannot overlay $top"; return 97; }
    done

    local store=/var/lib/korvel/driver-store rules=70-korvel-tessaly.rules
    local policy=/usr/share/polkit-1/actions/com.korvel.driver-installer.policy
    local logs=$HOME/.local/state/tessaly-os-update
    rm -rf /var/lib/korvel "/etc/udev/rules.d/$rules" "/usr/lib/udev/rules.d/$rules" "$policy" \
        /usr/sbin/korvel-driver-installer /usr/local/sbin/korvel-driver-installer "$logs"
    if [ "$mode" = older ]; then
        mkdir -p "$store" /etc/udev/rules.d /usr/lib/udev/rules.d "$(dirname "$policy")" "$logs"
        sed 's#^DriverVer .*#DriverVer   = 01/01/2020,4.0.0.0#' "$build/drivers/package/korvelwinusb.inf" \
            >"$store/oem0.inf"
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

    tessaly_places_listing >"$layers/before"
    local status=0
    "$@" || status=$?
    tessaly_places_listing >"$layers/after"
    if ! diff -u "$layers/before" "$layers/after" >"$layers/changes"; then
        echo "system places: the tests changed the machine's places (with them $mode):"
        head -n 40 "$layers/changes"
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
    local layers status=0
    layers=$(mktemp -d)
    echo "system places: $mode (driver store, udev rules, polkit action, installer, session logs)"
    export -f tessaly_places_listing _tessaly_places_inside
    # Arrays do not cross into the new shell; one path a line does.
    tessaly_places_excluded_lines=$(printf '%s\n' "${tessaly_places_excluded[@]}")
    export tessaly_places_excluded_lines
    unshare --mount --propagation private bash -c '
        mapfile -t tessaly_places_excluded <<<"$tessaly_places_excluded_lines"
        _tessaly_places_inside "$@"' places "$mode" "$(cd "$build" && pwd -P)" "$layers" "$@" || status=$?
    rm -rf "$layers"
    return "$status"
}
