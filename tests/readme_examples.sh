#!/usr/bin/env bash
# Every `build/kadrelle paint` example of the README, run as a reader would
# run it, must paint: each runs with --strict (a run that paints nothing is
# then an error) and must leave its output file. The files the examples name
# as the reader's own are stood in for by the project's examples:
#   drawing.svg      examples/along.svg
#   my-session.json  examples/demo-session.json (with its document)
#   strokes.json     a session with one stroke along the path "wave"
# `kadrelle serve` examples, which run until stopped, are left out.
#
# Usage: readme_examples.sh README KADRELLE EXAMPLES_DIR
set -euo pipefail
readme=$1
kadrelle=$2
examples=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/build"
ln -s "$kadrelle" "$scratch/build/kadrelle"
ln -s "$examples" "$scratch/examples"
cp "$examples/along.svg" "$scratch/drawing.svg"
cp "$examples/demo-session.json" "$scratch/my-session.json"
cp "$examples/demo.svg" "$scratch/demo.svg"
printf '{"strokes": [{"along": "#wave"}]}\n' > "$scratch/strokes.json"

# The commands: indented lines that begin "build/kadrelle paint", with the
# lines a trailing backslash continues.
commands=()
command=""
while IFS= read -r line; do
    if [[ -n $command ]]; then
        command+=" ${line#"${line%%[![:space:]]*}"}"
    elif [[ $line =~ ^\ {4}build/kadrelle\ paint ]]; then
        command=${line#    }
    else
        continue
    fi
    if [[ $command == *\\ ]]; then
        command=${command%\\}
    else
        commands+=("$command")
        command=""
    fi
done < "$readme"

if ((${#commands[@]} == 0)); then
    echo "no kadrelle paint example found in $readme" >&2
    exit 1
fi

failed=0
for example in "${commands[@]}"; do
    # The output file the example names after -o.
    output=$(sed -n 's/.* -o \([^ ]*\).*/\1/p' <<< "$example")
    rm -f "$scratch/$output"
    if ! (cd "$scratch" && eval "$example --strict" > "$scratch/stdout" 2> "$scratch/stderr"); then
        echo "FAILED: $example" >&2
        cat "$scratch/stderr" >&2
        failed=1
    elif [[ -z $output || ! -s $scratch/$output ]]; then
        echo "FAILED: $example: no output file ${output:-(none named)}" >&2
        failed=1
    else
        echo "painted: $example"
        tail -n 1 "$scratch/stderr"
    fi
done
exit $failed
