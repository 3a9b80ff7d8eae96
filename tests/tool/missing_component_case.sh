# The tool beside its DLLs but without zorakk.dll (run under Wine): zoraku.dll refuses its load,
# so the program never starts (exit status 66, the low byte of STATUS_DLL_INIT_FAILED), and
# standard error names the missing component, where the platform layer looked and what to do,
# then the refusal message. With TAVIRU_COMPONENT_PATH at the component's folder it runs.
#   sh missing_component_case.sh <emulator> <zoraku.exe> <scratch folder>
set -u
emulator=$1 program=$2 scratch=$3
bin=$(dirname "$program")
rm -rf "$scratch" && mkdir -p "$scratch/bin" "$scratch/components" || exit 1
for file in zoraku.exe zoraku.dll taviru.dll brasku.dll; do
  cp "$bin/$file" "$scratch/bin/" || exit 1
done
cp "$bin/zorakk.dll" "$scratch/components/" || exit 1
failed=0
fail() { echo "$1"; failed=1; }

unset TAVIRU_LOG_FILE TAVIRU_COMPONENT_PATH
"$emulator" "$scratch/bin/zoraku.exe" version >"$scratch/out" 2>"$scratch/err"
code=$?
tr -d '\r' <"$scratch/err" >"$scratch/err.txt"
[ $code -eq 66 ] || fail "exit status $code, expected 66"
[ -s "$scratch/out" ] && fail "standard output should be empty: $(cat "$scratch/out")"
folder="Z:$(printf '%s' "$scratch/bin/" | tr / '\\')"
line1="taviru: component 'zorakk' not found: no zorakk.dll in $folder (the platform layer's folder) and TAVIRU_COMPONENT_PATH is not set; install it beside taviru.dll, or set TAVIRU_COMPONENT_PATH to the folder that holds it"
[ "$(sed -n 1p "$scratch/err.txt")" = "$line1" ] || fail "first line: $(sed -n 1p "$scratch/err.txt")"
sed -n 2p "$scratch/err.txt" | grep -Fq 'DllMain(DLL_PROCESS_ATTACH) of Z:' ||
  fail "no refusal message: $(cat "$scratch/err.txt")"
sed -n 2p "$scratch/err.txt" | grep -Fq 'zoraku.dll failed with status -51003' ||
  fail "the refusal names no status -51003: $(cat "$scratch/err.txt")"
[ "$(wc -l <"$scratch/err.txt")" -eq 2 ] || fail "two lines expected: $(cat "$scratch/err.txt")"

TAVIRU_COMPONENT_PATH="Z:$(printf '%s' "$scratch/components" | tr / '\\')" \
  "$emulator" "$scratch/bin/zoraku.exe" version >"$scratch/out" 2>"$scratch/err"
code=$?
[ $code -eq 0 ] || fail "with TAVIRU_COMPONENT_PATH: exit status $code: $(cat "$scratch/err")"
grep -q '^current version' "$scratch/out" || fail "with TAVIRU_COMPONENT_PATH: $(cat "$scratch/out")"
exit $failed
