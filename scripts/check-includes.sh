#!/usr/bin/env bash
# Fails when a file in src/<room> or tests/<room> includes a room that scripts/rooms.txt does not
# let that room use.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A allowed
order=()
while read -r line; do
    [[ -z "$line" || "$line" == \#* ]] && continue
    room=${line%%:*}
    uses=${line#*:}
    for used in $uses; do
        [[ -n "${allowed[$used]+x}" ]] || { echo "rooms.txt: $room uses $used before it is listed" >&2; exit 1; }
    done
    allowed[$room]="$room $uses"
    order+=("$room")
done < scripts/rooms.txt

status=0
for dir in src/* tests/*; do
    [[ -d "$dir" ]] || continue
    room=$(basename "$dir")
    [[ -n "${allowed[$room]+x}" ]] || continue
    extra=""
    [[ "$dir" == tests/* ]] && extra="support"
    while IFS=: read -r file number text; do
        used=$(sed -E 's|^[[:space:]]*#[[:space:]]*include[[:space:]]*"([^/"]+)/.*|\1|' <<<"$text")
        [[ "$used" == "$text" ]] && continue
        ok=no
        for may in ${allowed[$room]} $extra; do
            [[ "$used" == "$may" ]] && ok=yes
        done
        if [[ $ok == no ]]; then
            echo "$file:$number: the $room room may not use $used (scripts/rooms.txt)" >&2
            status=1
        fi
    done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$dir" || true)
done
[[ $status == 0 ]] && echo "includes: ${#order[@]} rooms, every include allowed"
exit $status
