# Sourced: whether this kernel runs 32-bit x86 programs, which every Wine start needs.
# Some kernels have IA-32 emulation off (a boot option, WSL 1): there every i386 program fails
# with "Exec format error", Wine's own wineserver32 too, and 64-bit Wine's WoW64 faults at the
# switch to 32-bit mode, so nothing can start a PE32 program. The probe asks the kernel
# directly instead of reading Wine's error.
#
# runs_32bit_code: status 0 when it runs 32-bit code, 1 when it does not (the reason is in
# NO_32BIT_REASON), 2 when the probe itself could not run (why, on standard error).
# SETUP_RUNS_32BIT=yes|no forces the answer, so that what the suite does on either kind of
# machine can be tested on both.
NO_32BIT_REASON="this machine runs no 32-bit code: Wine cannot start PE32 programs"

runs_32bit_code() {
    case "${SETUP_RUNS_32BIT:-}" in
        yes) return 0 ;;
        no) return 1 ;;
        "") ;;
        *) echo "SETUP_RUNS_32BIT is '$SETUP_RUNS_32BIT'; set it to yes or no, or leave it unset" >&2; return 2 ;;
    esac
    local probe status output
    probe=$(mktemp "${TMPDIR:-/tmp}/probe32.XXXXXX") || return 2
    # A static ELF32 for i386 of one loadable segment whose code is exit(0) through int 0x80.
    {
        printf '\177ELF\001\001\001\000\000\000\000\000\000\000\000\000'      # 32-bit, little-endian
        printf '\002\000\003\000\001\000\000\000'                              # executable, i386
        printf '\124\200\004\010\064\000\000\000\000\000\000\000\000\000\000\000' # entry 0x08048054, headers at 52
        printf '\064\000\040\000\001\000\000\000\000\000\000\000'              # one program header
        printf '\001\000\000\000\000\000\000\000\000\200\004\010\000\200\004\010' # PT_LOAD of the file at 0x08048000
        printf '\135\000\000\000\135\000\000\000\005\000\000\000\000\020\000\000' # 93 bytes, read and execute
        printf '\270\001\000\000\000\061\333\315\200'                         # mov eax,1; xor ebx,ebx; int 0x80
    } >"$probe"
    chmod 700 "$probe"
    # The shell's own message names the kernel's error; read it in the C locale.
    output=$(export LC_ALL=C; "$probe" 2>&1)
    status=$?
    rm -f "$probe"
    [ "$status" = 0 ] && return 0
    case "$output" in *"Exec format error"*) return 1 ;; esac
    echo "the 32-bit probe could not run (status $status): $output" >&2
    return 2
}
