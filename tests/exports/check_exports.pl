#!/usr/bin/perl
# Checks that a built zoraku library exports exactly the names of zoraku.exports.
#
#   check_exports.pl --target T --list zoraku.exports --tool NM_OR_OBJDUMP [--cxxfilt C++FILT] LIB
#   check_exports.pl --draft LIBZORAKU_SO_X86_64 ZORAKU_DLL [--objdump OBJDUMP] > zoraku.exports
#   check_exports.pl --target i686-windows-msvc --list zoraku.exports --tool LLVM_READOBJ
#                    --cxxfilt LLVM_UNDNAME ZORAKU_DLL        (and x86_64-windows-msvc)
#
# T is x86_64-linux, i686-linux (the ELF dynamic symbols, from nm -D --defined-only -C),
# i686-windows or x86_64-windows (the DLL's export table, from objdump -p, demangled). The list
# holds one demangled name per line, sorted, written in the interface's own vocabulary so that
# one list serves every target:
#   i32 u32   the interface's long and unsigned long (long/unsigned long on Windows, also on
#             64-bit Windows, where long stays 32 bits; int and unsigned int elsewhere)
#   size_t    unsigned long on x86-64 Linux, unsigned long long on x86-64 Windows, unsigned
#             int on i686
#   tWChar    wchar_t on Windows, char16_t elsewhere
#   int64_t uint64_t, and a literal's uz suffix (a size_t template argument: ul, ull or u)
# Other types stand as they are. The "typeinfo name" that goes with each exported typeinfo on
# ELF (and not in a DLL) is left out. --draft writes such a list from a 64-bit Linux build and a
# Windows build of the same sources, resolving each target's spelling against the other's.
#
# i686-windows-msvc and x86_64-windows-msvc are the Microsoft-ABI DLLs: every listed entity must
# have its twin under a
# Microsoft-decorated name (read by llvm-readobj, demangled by llvm-undname and brought to the
# list's form), every function must carry its target's default calling convention (the
# decorated name records it: __thiscall for i686 members, __cdecl for i686 free functions and
# for every function on x86-64), no GNU-mangled name may be exported, and the only names beyond
# the list are
# the ones that ABI adds for an exported class: its implicit assignment operators and its
# default-constructor closure. A class's typeinfo has no export of its own there; its twin is
# the exported vftable, whose slot -1 leads to it.
#
# Also checked: the global operator new and delete are exported nowhere (on Linux the version
# script src/zoraku.map must keep them local: they are looked for, and must be local, in the
# library's own symbol table), and a Windows DLL is a PE image of its target's machine. The GNU
# C++ ABI records no calling convention in a mangled name, so for mingw only the C names could
# show one (a __stdcall suffix "@N"), and the list, which has none, rules that out.
use strict;
use warnings;

my %spelling = (
  'x86_64-linux' => {i32 => 'int', u32 => 'unsigned int', size_t => 'unsigned long',
                     tWChar => 'char16_t', int64_t => 'long', uint64_t => 'unsigned long',
                     uz => 'ul'},
  'i686-linux' => {i32 => 'int', u32 => 'unsigned int', size_t => 'unsigned int',
                   tWChar => 'char16_t', int64_t => 'long long',
                   uint64_t => 'unsigned long long', uz => 'u'},
  'i686-windows-msvc' => {i32 => 'long', u32 => 'unsigned long', size_t => 'unsigned int',
                          tWChar => 'wchar_t', int64_t => '__int64',
                          uint64_t => 'unsigned __int64', uz => ''},
  'x86_64-windows-msvc' => {i32 => 'long', u32 => 'unsigned long', size_t => 'unsigned __int64',
                            tWChar => 'wchar_t', int64_t => '__int64',
                            uint64_t => 'unsigned __int64', uz => ''},
  'i686-windows' => {i32 => 'long', u32 => 'unsigned long', size_t => 'unsigned int',
                     tWChar => 'wchar_t', int64_t => 'long long',
                     uint64_t => 'unsigned long long', uz => 'u'},
  'x86_64-windows' => {i32 => 'long', u32 => 'unsigned long', size_t => 'unsigned long long',
                       tWChar => 'wchar_t', int64_t => 'long long',
                       uint64_t => 'unsigned long long', uz => 'ull'},
);

# The PE machine each Windows target's DLL is built for, as objdump -f names its format.
my %pe_format = ('i686-windows' => 'pei-i386', 'x86_64-windows' => 'pei-x86-64');

# Every calling-convention word llvm-undname writes.
my $convention_word = qr/\b(__(?:cdecl|thiscall|stdcall|fastcall|vectorcall|clrcall|regcall|swift_?call|swift_?async))\b/;

# Symbols that instrumentation adds to every object it compiles; never part of the interface.
my $instrumentation = qr/^(?:__asan|__odr_asan|__ubsan|__sanitizer|__gcov|__llvm)/;

sub fail { print STDERR "check_exports: @_\n"; exit 1; }

sub run {
  my @command = @_;
  open(my $pipe, '-|', @command) or fail("cannot run @command: $!");
  my @lines = <$pipe>;
  close($pipe) or fail("$command[0] failed (exit status " . ($? >> 8) . ")");
  chomp(@lines);
  return @lines;
}

sub unique_sorted { my %seen; return sort grep { !$seen{$_}++ } @_; }

sub elf_exports {
  my ($nm, $library) = @_;
  my @names;
  for (run($nm, '-D', '--defined-only', '-C', $library)) {
    next unless /^\S*\s+[A-Za-z]\s+(.+)$/;
    # An ELF library exports the name text of each typeinfo it exports; a DLL does not.
    push @names, $1 unless $1 =~ $instrumentation || $1 =~ /^typeinfo name for /;
  }
  return unique_sorted(@names);
}

sub pe_exports {
  my ($objdump, $cxxfilt, $dll) = @_;
  my ($in_table, @mangled) = (0);
  for (run($objdump, '-p', $dll)) {
    if (/^\[Ordinal\/Name Pointer\] Table/) { $in_table = 1; next; }
    last if $in_table && /^\s*$/;
    push @mangled, $1 if $in_table && /^\s*\[\s*\d+\]\s+(\S+)/;
  }
  return () unless @mangled;
  # The export table has the names without the leading underscore that i686 object files add,
  # so no demangler may strip one (the mingw c++filt would, and then demangle nothing).
  my @names = grep { !/$instrumentation/ } run($cxxfilt, '--no-strip-underscore', @mangled);
  my @left = grep { /^_Z/ } @names;
  fail("$cxxfilt left names of $dll mangled, e.g. $left[0]") if @left;
  return unique_sorted(@names);
}

# llvm-undname's text in the form c++filt gives the list: no access, storage, virtual or
# calling-convention words, no class/struct/enum keywords, no return type, "()" for "(void)",
# "T*" and "T&" unspaced, "> >" for nested template ends.
sub microsoft_to_list_form {
  my ($text) = @_;
  return "vtable for $1" if $text =~ /^const (\S+)::`vftable'$/;
  $text =~ s/^(?:public|protected|private): //;
  $text =~ s/`default ctor closure'/`default-ctor-closure'/;
  $text =~ s/\b(?:static|virtual) //g;
  $text =~ s/\b__(?:cdecl|thiscall|stdcall|fastcall|vectorcall) ?//g;
  $text =~ s/\b(?:class|struct|enum|union) //g;
  $text =~ s/ +([*&])/$1/g;
  $text =~ s/\*const\b/* const/g;
  $text =~ s/\(void\)/()/g;
  $text =~ s/>>/> >/g while $text =~ />>/;
  # The name starts after the last blank before its parameter list (outside template
  # arguments); "operator new" and "operator()" keep their own words.
  my ($depth, $open) = (0, -1);
  for my $i (0 .. length($text) - 1) {
    my $c = substr($text, $i, 1);
    $depth++ if $c eq '<';
    $depth-- if $c eq '>';
    if ($c eq '(' && $depth == 0) {
      next if substr($text, 0, $i) =~ /operator$/;  # the "()" of operator()
      $open = $i;
      last;
    }
  }
  my $head = $open >= 0 ? substr($text, 0, $open) : $text;
  my $tail = $open >= 0 ? substr($text, $open) : '';
  $depth = 0;
  my $start = 0;
  for my $i (0 .. length($head) - 1) {
    my $c = substr($head, $i, 1);
    $depth++ if $c eq '<';
    $depth-- if $c eq '>';
    $start = $i + 1 if $c eq ' ' && $depth == 0 && substr($head, 0, $i) !~ /operator$/;
  }
  return substr($head, $start) . $tail;
}

# The convention a function must have on the target: on i686 Visual C++'s defaults are
# __thiscall for members (__cdecl when variadic) and __cdecl for free functions and static
# members; on x86-64 there is one convention, which the decorated name calls __cdecl.
sub default_convention {
  my ($target, $text) = @_;
  return '__cdecl' if $target =~ /^x86_64/;
  my $member = $text =~ /^(?:public|protected|private): (?!static )/;
  return $member && $text !~ /\.\.\.\)/ ? '__thiscall' : '__cdecl';
}

sub microsoft_exports {
  my ($target, $readobj, $undname, $dll) = @_;
  my @mangled = map { /^\s*Name: (\S+)/ ? ($1) : () } run($readobj, '--coff-exports', $dll);
  fail("no exports read from $dll") unless @mangled;
  my @gnu = grep { /^_Z/ } @mangled;
  fail("$dll exports GNU-mangled names, e.g. $gnu[0]") if @gnu;
  my (%names, @conventions);
  for my $name (@mangled) {
    if ($name !~ /^\?/) { $names{$name} = $name; next; }  # a C name
    my ($text) = grep { /\S/ && $_ ne $name } run($undname, $name);
    fail("$undname cannot demangle $name") if !defined $text || $text =~ /^error/;
    # A function's decorated name always records its convention; data has none.
    if ($text =~ $convention_word) {
      my $convention = $1;
      my $want = default_convention($target, $text);
      push @conventions, "$text ($convention, not $want)" if $convention ne $want;
    } elsif ($text =~ /\)\s*(?:const)?\s*$/ && $text !~ /`vftable'/) {
      push @conventions, "$text (no calling convention read)";
    }
    $names{microsoft_to_list_form($text)} = $name;
  }
  fail("$dll exports functions of another calling convention than the default:\n  " .
       join("\n  ", @conventions)) if @conventions;
  return %names;
}

sub check_microsoft {
  my (%o) = @_;
  my %machine = ('i686-windows-msvc' => 'COFF-i386', 'x86_64-windows-msvc' => 'COFF-x86-64');
  my @header = run($o{tool}, '--file-headers', $o{library});
  my ($format) = grep { /^Format: / } @header;
  fail("$o{library} is not a $machine{$o{target}} image (" . ($format // 'no format read') . ")")
    unless defined $format && $format =~ /^Format: \Q$machine{$o{target}}\E\s*$/;
  my %exports = microsoft_exports($o{target}, $o{tool}, $o{cxxfilt}, $o{library});
  my @documented = read_list($o{list});
  my (%twin, @missing);
  for my $entry (@documented) {
    my $spelled = to_target($entry, $o{target});
    $spelled =~ s/^typeinfo for /vtable for /;
    if (exists $exports{$spelled}) { $twin{$spelled} = 1; } else { push @missing, $entry; }
  }
  my @extra = grep { !$twin{$_} } sort keys %exports;
  my @unexpected = grep { !/::operator=\(/ && !/::`default-ctor-closure'\(\)$/ } @extra;
  my $ok = !@missing && !@unexpected && check_operator_new($o{target}, $o{library}, $o{tool},
                                                           keys %exports);
  if (@missing) {
    print "Listed, but $o{library} exports no Microsoft-decorated twin:\n";
    print "  - $_\n    " . to_target($_, $o{target}) . "\n" for @missing;
  }
  if (@unexpected) {
    print "Exported by $o{library} but not listed:\n";
    print "  + $_  ($exports{$_})\n" for @unexpected;
  }
  if ($ok) {
    printf "%d exported names of %s (Microsoft ABI): a twin for each of the %d entities of %s, " .
           "and %d that the ABI adds (implicit assignment operators, default-constructor closures)\n",
           scalar(keys %exports), $o{library}, scalar(@documented), $o{list}, scalar(@extra);
  }
  exit($ok ? 0 : 1);
}

sub to_target {
  my ($name, $target) = @_;
  my $s = $spelling{$target};
  $name =~ s/\b(i32|u32|size_t|tWChar|int64_t|uint64_t)\b/$s->{$1}/g;
  $name =~ s/\b(\d+)uz\b/$1$s->{uz}/g;
  return $name;
}

sub read_list {
  my ($path) = @_;
  open(my $file, '<', $path) or fail("cannot read $path: $!");
  my @names = grep { /\S/ && !/^#/ } map { chomp; $_ } <$file>;
  my @sorted = unique_sorted(@names);
  fail("$path must be sorted (bytewise, as LC_ALL=C sort) and without repeats")
    unless "@sorted" eq "@names";
  return @names;
}

sub check_operator_new {
  my ($target, $library, $tool, @exports) = @_;
  my @global = grep { /^operator (?:new|delete)\b/ } @exports;
  my $ok = 1;
  if (@global) {
    print "exported, but the module's own allocation must never replace the host's:\n";
    print "  $_\n" for @global;
    $ok = 0;
  }
  return $ok if $target =~ /-windows/;
  # The library defines its own operator new and delete; the version script keeps them local.
  my @defined = grep { /^\S+\s+[A-Za-z]\s+operator (?:new|delete)\b/ } run($tool, '-C', $library);
  if (!@defined) {
    print "no operator new/delete in ${library}'s symbol table: the module's own allocation is missing (or the library is stripped)\n";
    return 0;
  }
  for (@defined) {
    next unless /^\S+\s+([A-Z])\s+(.+)$/;
    print "operator defined globally (src/zoraku.map should keep it local): $2\n";
    $ok = 0;
  }
  return $ok;
}

sub check {
  my (%o) = @_;
  my $target = $o{target};
  fail("unknown target '$target'") unless $spelling{$target};
  check_microsoft(%o) if $target =~ /-windows-msvc$/;
  my @exports;
  if ($pe_format{$target}) {
    my @header = run($o{tool}, '-f', $o{library});
    fail("$o{library} is not a $pe_format{$target} image:\n" . join("\n", @header))
      unless grep { /file format \Q$pe_format{$target}\E\s*$/ } @header;
    @exports = pe_exports($o{tool}, $o{cxxfilt}, $o{library});
  } else {
    @exports = elf_exports($o{tool}, $o{library});
  }
  my @documented = read_list($o{list});
  my %expected = map { to_target($_, $target) => $_ } @documented;
  my %actual = map { $_ => 1 } @exports;
  my @missing = grep { !$actual{to_target($_, $target)} } @documented;
  my @unexpected = grep { !exists $expected{$_} } @exports;

  my $ok = check_operator_new($target, $o{library}, $o{tool}, @exports);
  if (@missing || @unexpected) {
    $ok = 0;
    print "$o{library} ($target) does not export what $o{list} lists.\n";
    if (@missing) {
      print "Listed but not exported (as the list writes it; below it, as this target spells it):\n";
      for (@missing) {
        my $spelled = to_target($_, $target);
        print "  - $_\n";
        print "    $spelled\n" if $spelled ne $_;
      }
    }
    if (@unexpected) {
      print "Exported but not listed (as this target spells it):\n";
      print "  + $_\n" for @unexpected;
    }
    print <<"HOW";
Mark exactly the documented names with ZORAKU_API. If the change of the interface is intended,
write the list anew from a 64-bit Linux build and a Windows build of the same sources:
  cmake --build --preset posix --target zoraku && cmake --build --preset win32 --target zoraku
  perl tests/exports/check_exports.pl --draft build/posix/lib/libzoraku.so.2 \\
      build/win32/bin/zoraku.dll > tests/exports/zoraku.exports
then read `git diff tests/exports/zoraku.exports` and run this test on every preset.
HOW
  }
  if ($ok) {
    printf "%d exported names of %s (%s) match %s\n", scalar(@exports), $o{library}, $target, $o{list};
  }
  exit($ok ? 0 : 1);
}

# The tokens whose spelling differs between targets, longest first.
my $variant = qr/\b(?:unsigned long long|long long|unsigned long|unsigned int|long|int|char16_t|wchar_t|\d+ul|\d+u)\b/;

sub canonical_token {
  my ($x64, $win) = @_;
  my %pairs = (
    'int|long' => 'i32', 'unsigned int|unsigned long' => 'u32',
    'unsigned long|unsigned int' => 'size_t', 'char16_t|wchar_t' => 'tWChar',
    'long|long long' => 'int64_t', 'unsigned long|unsigned long long' => 'uint64_t',
  );
  return $x64 if $x64 eq $win && $x64 !~ /\d/;
  return "$1uz" if $x64 =~ /^(\d+)ul$/ && $win eq "$1u";
  return $pairs{"$x64|$win"};
}

# The canonical name that both spellings come from, or undef when they do not correspond.
sub merge {
  my ($x64, $win) = @_;
  my @x = split /($variant)/, $x64;
  my @w = split /($variant)/, $win;
  return undef unless @x == @w;
  my $merged = '';
  for my $i (0 .. $#x) {
    if ($i % 2 == 0) {
      return undef unless $x[$i] eq $w[$i];
      $merged .= $x[$i];
    } else {
      my $token = canonical_token($x[$i], $w[$i]);
      return undef unless defined $token;
      $merged .= $token;
    }
  }
  return $merged;
}

sub draft {
  my ($so, $dll, $objdump, $cxxfilt) = @_;
  my @linux = elf_exports('nm', $so);
  my @windows = pe_exports($objdump, $cxxfilt, $dll);
  fail("no exports read from $so") unless @linux;
  fail("no exports read from $dll") unless @windows;
  my %unpaired = map { $_ => 1 } @windows;
  my (@list, @alone);
  for my $name (@linux) {
    my ($match) = grep { $unpaired{$_} && defined merge($name, $_) } @windows;
    if (!defined $match) { push @alone, "only in $so: $name"; next; }
    delete $unpaired{$match};
    push @list, merge($name, $match);
  }
  push @alone, map { "only in $dll: $_" } sort keys %unpaired;
  print STDERR "$_\n" for @alone;
  print "# What zoraku exports, in the vocabulary of tests/exports/check_exports.pl; written by its\n";
  print "# --draft from a 64-bit Linux and a Windows build. One name a line, sorted.\n";
  print "$_\n" for unique_sorted(@list);
  exit(@alone ? 1 : 0);
}

my %o = (cxxfilt => 'c++filt', objdump => 'i686-w64-mingw32-objdump');
my @rest;
while (@ARGV) {
  my $arg = shift @ARGV;
  if ($arg =~ /^--(target|list|tool|cxxfilt|objdump)$/) {
    fail("$arg needs a value") unless @ARGV;
    $o{$1} = shift @ARGV;
  } elsif ($arg eq '--draft') {
    $o{draft} = 1;
  } else {
    push @rest, $arg;
  }
}
if ($o{draft}) {
  fail("--draft needs the x86-64 Linux library and the Windows DLL") unless @rest == 2;
  draft(@rest, $o{objdump}, $o{cxxfilt});
}
fail("usage: check_exports.pl --target T --list LIST --tool TOOL [--cxxfilt C++FILT] LIBRARY")
  unless @rest == 1 && $o{target} && $o{list} && $o{tool};
check(%o, library => $rest[0]);
