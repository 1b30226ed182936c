// The regular-expression engine against Perl. Every case runs through our engine and through one
// perl child process; where the two syntaxes mean the same, the answers must be equal: all matches
// with their groups (searching on from just after each match, as ExecNext does), the substitution
// of a template after the first match, replace and split. Our engine runs with Perl's default
// modifiers ("g-irsmx"); Perl runs with /a so that \d, \s and \w are the ASCII classes that our
// default SpaceChars and WordChars hold.
//
// The second table lists where the two differ by design; there the test checks that they do
// differ, and that our engine gives the answer its own rules give.

#include "regex/RegexEngine.h"
#include "platform/base/Lists.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace {

// ---- What Perl runs ----

const char* const PerlScript = R"PERL(
use strict;
no warnings;
use feature 'unicode_strings';
binmode STDOUT;
# utf8::decode leaves ASCII text as bytes: Perl's UTF-8 paths only see texts that need them.
sub unhex { my $x = pack('H*', $_[0]); utf8::decode($x); return $x; }
sub enhex { my $x = $_[0]; utf8::encode($x); return unpack('H*', $x); }
sub groups {
    my $l = "$-[0]:" . ($+[0] - $-[0]);
    for my $g (1 .. 14) { $l .= defined $-[$g] ? " $-[$g]:" . ($+[$g] - $-[$g]) : " -"; }
    return $l . " #" . $#-;
}
sub expand { my $v = eval "\"$_[0]\""; return defined $v ? $v : ''; }
open(my $in, '<', $ARGV[0]) or die "cannot read $ARGV[0]";
while (my $line = <$in>) {
    chomp $line;
    my ($id, $kind, $mods, $p, $s, $t) = split /\t/, $line, -1;
    ($p, $s, $t) = map { unhex($_) } ($p, $s, $t);
    my $re = eval { $mods eq '' ? qr/$p/a : qr/(?$mods)$p/a };
    if (!defined $re) { print "$id\tE\n"; next; }
    my $out = '';
    if ($kind eq 'm') {
        my @all; my $off = 0;
        while ($off <= length($s) && @all < 1000) {
            pos($s) = $off;
            last unless $s =~ /$re/g;
            push @all, groups();
            $off = $+[0] == $-[0] ? $+[0] + 1 : $+[0];
        }
        $out = join('|', @all);
    } elsif ($kind eq 's') {
        $out = ($s =~ $re) ? 'S' . enhex(expand($t)) : '-';
    } elsif ($kind eq 'r') {
        my $r = ''; my $prev = 0; my $off = 0;
        while ($off <= length($s)) {
            pos($s) = $off;
            last unless $s =~ /$re/g;
            my ($st, $en) = ($-[0], $+[0]);
            $r .= substr($s, $prev, $st - $prev) . expand($t);
            $prev = $en;
            $off = $en == $st ? $en + 1 : $en;
        }
        $out = 'R' . enhex($r . substr($s, $prev));
    } elsif ($kind eq 'p') {
        my @pieces = split($re, $s, -1);
        $out = 'P' . scalar(@pieces) . ':' . join(',', map { enhex($_) } @pieces);
    }
    print "$id\t$out\n";
}
)PERL";

// Writes each byte as two lowercase hex digits, high nibble first, so "A\t" (0x41, 0x09) becomes
// "4109" and an empty string stays empty. Every field sent to perl and every text answer compared
// goes through this, so tabs, line breaks and UTF-8 bytes never break the tab-and-line framing.
// Perl's unhex and enhex undo and redo the same encoding.
std::string Hex(const std::string& Bytes) {
    static const char Digits[] = "0123456789abcdef";
    std::string Out;
    for (unsigned char C : Bytes) {
        Out += Digits[C >> 4];
        Out += Digits[C & 15];
    }
    return Out;
}

// Our template in the syntax of a Perl double-quoted string.
std::string PerlTemplate(const std::string& T) {
    // Rewrites our template as the body of a Perl double-quoted string, which the script's
    // expand() evals after each match. A backslash makes the next character literal; "$&", "$N",
    // "${N}" and "${&}" become group references; any other "$" is kept as a plain dollar. For
    // example, "$2 at $1" becomes "${2} at ${1}", and "\\$1" becomes "\$1", which Perl prints as
    // the literal "$1".
    std::string Out;
    // Escapes the four characters that would end the Perl string or start an interpolation, so
    // each comes out of the eval as itself.
    auto Literal = [&](char C) {
        if (C == '\\' || C == '"' || C == '$' || C == '@') Out += '\\';
        Out += C;
    };
    // Group 0 is written "$&", and every other group is written in braces, so a following digit or
    // letter is not read as part of the name. For example, "${1}b" must not turn into "$1b".
    auto Group = [&](long N) { Out += N == 0 ? std::string("$&") : "${" + std::to_string(N) + "}"; };
    std::size_t I = 0;
    while (I < T.size()) {
        // The index is advanced before the character is examined, so from here on T[I] is the
        // character after C.
        const char C = T[I++];
        if (C == '\\') {
            // A backslash at the very end of the template has nothing to escape and adds nothing
            // to the output.
            if (I < T.size()) Literal(T[I++]);
        } else if (C != '$' || I >= T.size())
            Literal(C);
        else if (T[I] == '&') {
            // "$&" stands for the whole match.
            ++I;
            Group(0);
        } else if (isdigit(static_cast<unsigned char>(T[I]))) {
            // Digits after "$" are read greedily, so "$15" is group 15 and "$11$10$1" is groups
            // 11, 10 and 1. N is capped at 1000 so that a long run of digits cannot overflow it.
            long N = 0;
            while (I < T.size() && isdigit(static_cast<unsigned char>(T[I])))
                N = std::min(N * 10 + (T[I++] - '0'), 1000L);
            Group(N);
        } else if (T[I] == '{') {
            // J scans the braced form without moving I, so an unclosed or malformed brace can fall
            // back to a literal "$" followed by the rest as plain text.
            std::size_t J = I + 1;
            // N starts at -1 so that "${}" and "${x}", which hold no digits, fail the N >= 0 test
            // below.
            long N = -1;
            if (J < T.size() && T[J] == '&') {
                N = 0;
                ++J;
            } else
                while (J < T.size() && isdigit(static_cast<unsigned char>(T[J])))
                    N = std::max(N, 0L) * 10 + (T[J++] - '0');
            // Only a closing brace right after the digits, or right after the "&", completes the
            // reference. For "${1" the end is reached first, so "$" is emitted literally and "{1"
            // follows as plain text.
            if (N >= 0 && J < T.size() && T[J] == '}') {
                I = J + 1;
                Group(N);
            } else
                Literal('$');
        } else
            Literal('$');
    }
    // A template with no "$" and no backslash comes back unchanged, apart from escaping '"' and
    // '@'.
    return Out;
}

// ---- The cases ----

struct TCase {
    // The kind picks both the engine call in OurAnswer and the branch in the Perl script, and both
    // sides format that kind's answer the same way.
    char Kind; // m: all matches, s: substitution after the first match, r: replace, p: split
    // Modifier letters given to SetModifierStr after the defaults, and to Perl as a "(?mods)"
    // prefix. Empty means the defaults alone, and Perl then gets the bare pattern.
    std::string Mods;
    std::string Pattern;
    std::string Subject;
    std::string Template;
};

// One pattern with several subjects; SetUpTestSuite turns each subject into its own 'm' case.
struct TMatchRow {
    const char* Mods;
    const char* Pattern;
    std::vector<const char*> Subjects;
};

// A sketch long enough that searches run their vector scans, with the ends of the text inside a
// vector's width of the last matches.
const char* const Sketch = "#include <Servo.h>\n  #include \"pins.h\"\nServo s; // the the serial port\n"
                           "void setup() {\n  Serial.begin(9600);\n  pinMode(13, OUTPUT);\n}\n"
                           "void loop() {\n  digitalWrite(13, HIGH);\tdelay(1000);\n  SERIAL_X = 1;"
                           " digitalwrite(x); Serial\r\n# include 42 42\n\t#include <a>\ndelay(7)";

// Words of many lengths, some said twice, with runs across every vector's width and a repeat at
// the very end.
const char* const Words =
    "a a bb cc dd ccc ccc;x x(yy yy) zz\tzz four four five fives "
    "abcdefghijklmnopqrstuvwxyz0123456789_ABCDEFGH abcdefghijklmnopqrstuvwxyz0123456789_ABCDEFGH "
    "q  q\t q xyzzy xyzzy";

// Patterns whose meaning is the same in both syntaxes, each with the subjects it runs over.
const TMatchRow MatchRows[] = {
    // searches over a longer text
    {"", "digitalWrite", {Sketch}},
    {"", "[0-9]+", {Sketch}},
    {"", "setup|loop|Serial|delay", {Sketch}},
    {"m", "^[ \\t]*#include", {Sketch}},
    {"m", "^[ \\t#a-z]*include <", {Sketch}},
    {"m", "^[# a-z0-9]*42$", {Sketch, "42\n42 42\n# 42x42\n"}},
    {"m", "^(\\w+)\\(1", {Sketch}},
    {"i", "\\bserial\\b", {Sketch}},
    {"", "\\b(\\w+)[ \\t]+\\1\\b", {Sketch}},
    {"", "[A-Z][A-Z_]", {Sketch}},
    {"", "[;{}]\\n", {Sketch}},
    {"", "<[A-Za-z]+\\.h>", {Sketch}},
    {"", "\\)$", {Sketch}},
    // literals and "."
    {"", "abc", {"abc", "xabcx", "ab", "abcabc", "", "ABC"}},
    {"", "a.c", {"abc", "a\nc", "axxc", "ac", "a c a-c"}},
    {"", "a.*c", {"abcabc", "ac", "a\nc", "xaxcx", "abc\nabc"}},
    {"", "a.+?c", {"abcabc", "ac", "abbc", "a\nbc"}},
    {"", "...", {"abcdefg", "ab", "a\nbcd"}},
    {"", "x", {"axbxcx", "", "y"}},
    {"", "aaa", {"aaaaaaa", "aa"}},
    {"", "ab]c}", {"ab]c}", "abc"}},
    {"", "a{x}", {"a{x}", "ax"}},
    {"", "{", {"a{b{"}},
    {"", "a{2", {"aa{2", "aa"}},
    {"", "a{1,2", {"a{1,2"}},
    // anchors
    {"", "^abc", {"abc", "xabc", "abcabc"}},
    {"", "abc$", {"abc", "abcx", "xabc", "abcabc"}},
    {"", "^$", {"", "a"}},
    {"", "^", {"abc", ""}},
    {"", "$", {"abc", ""}},
    {"", "^a|b$", {"ab", "ba", "aab"}},
    {"", "\\Aab", {"abab", "xab"}},
    {"", "ab\\Z", {"abab", "abx"}},
    {"m", "^\\w+", {"one\ntwo\nthree", "\nx", "a\n\nb"}},
    {"m", "\\w+$", {"one\ntwo\nthree", "x\n\ny"}},
    {"m", "^$", {"a\n\nb", "\n\n1"}},
    {"m", "^b", {"a\nb", "ab", "b\nb"}},
    {"m", "a$", {"a\na", "ab\na"}},
    {"m", "^.+$", {"ab\ncd\nef"}},
    {"m", "\\Ab", {"b\nb"}},
    {"m", "b\\Z", {"b\nb", "bb"}},
    // classes
    {"", "[abc]+", {"xxabcbax", "def", "cab"}},
    {"", "[^abc]+", {"abcxyzabc", "abc"}},
    {"", "[a-z]+", {"Hello World", "123", "a-z"}},
    {"", "[A-Za-z_][A-Za-z0-9_]*", {"int x1 = y_2;", "9lives _x"}},
    {"", "[0-9]+", {"a1b22c333", "none"}},
    {"", "[]a]+", {"]a]b", "b"}},
    {"", "[^]a]+", {"]ab]", "]a"}},
    {"", "[a-]+", {"x-a-", "b"}},
    {"", "[-a]+", {"x-a-"}},
    {"", "[a\\-z]+", {"b-az", "bcd"}},
    {"", "[\\d.]+", {"3.14 x", "v1.2.3"}},
    {"", "[\\w]+", {"a_1 b-2"}},
    {"", "[\\s]+", {"a \t\nb"}},
    {"", "[\\w.-]+@[\\w.-]+", {"mail me@example.org now", "a@b @c"}},
    {"", "[\\x41-\\x43]+", {"ABCD", "abc"}},
    {"", "[\\t ]+", {"a \t b"}},
    {"", "[.*+?]+", {"a.*+?b"}},
    {"", "[$^]+", {"a$^b"}},
    {"", "[a^]+", {"^a^"}},
    {"", "[(|)]+", {"a(|)b"}},
    {"", "[\\]]+", {"a]]b"}},
    {"", "[\\\\]+", {"a\\\\b"}},
    {"", "[--/]+", {"a-./b"}},
    {"", "[%--]+", {"a%,-b"}},
    {"", "[a-a]", {"bab"}},
    {"", "[^\\d\\s]+", {"12 ab 34"}},
    {"", "[^a-z]", {"abC1"}},
    {"", "x[^x]*x", {"axbcxdx", "xx"}},
    {"", "\\[\\]", {"a[]b"}},
    // escapes
    {"", "\\d+", {"ab 12, cd\t34", "x"}},
    {"", "\\D+", {"ab 12, cd\t34"}},
    {"", "\\w+", {"ab 12, cd\t34", "__init__"}},
    {"", "\\W+", {"ab 12, cd\t34"}},
    {"", "\\s+", {"ab 12, cd\t34\r\n", "x"}},
    {"", "\\S+", {"ab 12, cd\t34"}},
    {"", "\\bfoo\\b", {"a foo.", "afoo", "foo", "foobar foo", "foo_"}},
    {"", "\\Bo\\B", {"foo boo", "o"}},
    {"", "\\b", {"ab cd", "", " "}},
    {"", "\\B", {"ab cd", ""}},
    {"", "\\b\\w", {"one two  three"}},
    {"", "\\w\\b", {"one two  three"}},
    {"", "\\t", {"a\tb"}},
    {"", "\\n", {"a\nb"}},
    {"", "\\r\\n", {"a\r\nb"}},
    {"", "\\f", {"a\fb"}},
    {"",
     "\\e",
     {"a\x1b"
      "b"}},
    {"", "\\a", {"a\ab"}},
    {"", "\\x41", {"zAz"}},
    {"", "\\x{42}", {"zBz"}},
    {"", "\\x{e9}", {"caf\xc3\xa9"}},
    {"", "\\.", {"a.b"}},
    {"", "a\\+b", {"a+b", "aab"}},
    {"", "\\(\\)", {"f()"}},
    {"", "\\{\\}", {"{}"}},
    {"", "\\$\\^", {"a$^"}},
    {"", "\\|", {"a|b"}},
    {"", "\\/", {"a/b"}},
    {"", "\\-", {"a-b"}},
    // alternation
    {"", "cat|dog", {"hotdog catalog", "bird"}},
    {"", "a|ab|abc", {"abc"}},
    {"", "abc|ab|a", {"abc"}},
    {"", "(a|ab)(c|bcd)", {"abcd"}},
    {"", "|a", {"ab"}},
    {"", "a|", {"ab"}},
    {"", "a||b", {"ab"}},
    {"", "(|a)b", {"ab", "b"}},
    {"", "setup|loop|digitalWrite", {"void setup() { digitalWrite(1); } void loop()"}},
    {"", "x(y|z)|xy", {"xy xz"}},
    {"", "(a|b|c|d|e)+", {"abcdefedcba"}},
    {"", "(abc|ab|abcd|b)d", {"abcd", "abd xbd abcdd"}},
    {"", "(ab|abc|a|ab)(cd|c)e", {"abce abcde ace", "abcdx"}},
    {"", "(on|one|ones|o)+s", {"ononeones onesos", "os"}},
    {"", "caf\xc3\xa9|\xc3\xa9t\xc3\xa9|\xc3\xa9", {"un caf\xc3\xa9 l'\xc3\xa9t\xc3\xa9 \xc3\xa9"}},
    // groups
    {"", "(a)(b)(c)", {"abc", "abd"}},
    {"", "((a)b)", {"ab"}},
    {"", "((((a))))", {"a"}},
    {"", "(a)|(b)", {"b", "a", "ab"}},
    {"", "(a)|b", {"b"}},
    {"", "(a*)b", {"aab", "b"}},
    {"", "(a*)(a*)", {"aaa"}},
    {"", "(a+)+b", {"aaab", "aaa"}},
    {"", "(\\w+)\\s(\\w+)", {"hello world", "one two three"}},
    // repetitions that must give characters back, and ones that need not
    {"", "[a-c]+c", {"abccd", "abab", "xcc"}},
    {"", "[ab]+b(x|y)", {"abbby abx ax"}},
    {"", "\\d+\\.\\d+[a-z]", {"1.2.3b 10.20x 7.a"}},
    {"", "[a-z]+(\xc3\xa9|\\d)", {"caf\xc3\xa9 x1 \xc3\xa9t\xc3\xa9"}},
    {"", "[^ ]+ ?x", {"abx ab x ab  x"}},
    {"", "(a|b)*c", {"ababc", "c", "abd"}},
    {"", "(ab)+", {"ababab", "abba"}},
    {"", "(a(b)?)+", {"aab", "abab"}},
    {"", "((a)|b)+", {"ab", "ba", "bab"}},
    {"", "(a)|(b)|(c)", {"cba"}},
    {"", "(x)?y", {"y", "xy"}},
    {"", "(x)?(y)?z", {"z", "yz", "xz"}},
    {"", "(a|(b))+", {"ab", "ba"}},
    {"", "(([a-c])x)+", {"axbxcx"}},
    {"", "(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)(m)(n)", {"abcdefghijklmn"}},
    {"", "(\\d+)-(\\d+)-(\\d+)", {"on 2024-01-31 at"}},
    {"", "(.)(.)(.)", {"abcdefg"}},
    {"", "()", {"ab"}},
    {"", "(a)()b", {"ab"}},
    // quantifiers
    {"", "a*", {"baaa", "", "aaa", "b"}},
    {"", "a+", {"baaab", "b"}},
    {"", "a?", {"ab", "ba"}},
    {"", "a{2}", {"aaaaa", "a"}},
    {"", "a{2,}", {"aaaaa", "a", "aa"}},
    {"", "a{2,3}", {"aaaaaaa", "a"}},
    {"", "a{0,2}", {"aaa", "b"}},
    {"", "a{0}", {"aa"}},
    {"", "a{1}b", {"aab"}},
    {"", "a*?", {"aaa"}},
    {"", "a+?", {"aaa"}},
    {"", "a??b", {"ab", "b"}},
    {"", "a{2,3}?", {"aaaa"}},
    {"", "a{2,}?", {"aaaa"}},
    {"", "a*?b", {"aaab"}},
    {"", "a+?b", {"aaab", "b"}},
    {"", "ab*", {"abbbc", "a"}},
    {"", "ab+?", {"abbb"}},
    {"", "ab?c", {"ac", "abc", "abbc"}},
    {"", "a.?c", {"ac", "abc"}},
    {"", "(ab){2}", {"ababab", "ab"}},
    {"", "(ab){2,}", {"abababx", "abx"}},
    {"", "(ab){1,2}", {"ababab"}},
    {"", "(ab){1,2}?", {"ababab"}},
    {"", "(ab){0,1}c", {"abc", "c"}},
    {"", "(a|b){3}", {"abbab", "ab"}},
    {"", "(a|b){2,}?c", {"ababc"}},
    {"", "(a|bc)*d", {"abcad", "d"}},
    {"", "x(a|bc)+?y", {"xabcay", "xy"}},
    {"", "(a.)*?b", {"a1a2b", "b"}},
    {"", "(ab)*?c", {"ababc", "c"}},
    {"", "(a|b)*?b", {"aab"}},
    {"", "(a+|b+)*c", {"aabbac"}},
    {"", "<.*>", {"<a><b>", "<>"}},
    {"", "<.*?>", {"<a><b>"}},
    {"", "<[^>]*>", {"<a><b>"}},
    {"", "\\d{3}-\\d{4}", {"555-1234 and 555-12345", "55-1234"}},
    {"", "\\w{2,4}", {"abcdefg hi x"}},
    {"", "\\w{2,4}?", {"abcdefg"}},
    {"", "(\\w{2}){2}", {"abcdef"}},
    {"", "((ab){2}c){2}", {"ababcababc"}},
    {"", "((a|b){2}){2}", {"abba"}},
    {"", "(a{2}){2}", {"aaaaa"}},
    {"", "([ab]{2}){1,2}?c", {"ababc"}},
    {"", ".*foo", {"xfooyfoo"}},
    {"", ".*?foo", {"xfooyfoo"}},
    {"", "a.*b.*c", {"a1b2c3c"}},
    {"", "(a.*)(b.*)", {"aabb"}},
    {"", "[a-z]*[0-9]", {"abc123"}},
    {"", "x*y*z*", {"xxzzy"}},
    // back-references
    {"", "(a)\\1", {"aa", "ab", "aaa"}},
    {"", "(\\w+) \\1", {"the the cat", "a b"}},
    {"", "\\b(\\w+)\\s+\\1\\b", {"it is is fine", "is isn't"}},
    {"", "(a|b)\\1+", {"aaab bbba"}},
    {"", "(a*)\\1", {"aaaa", "aaa"}},
    {"", "(.)\\1", {"hello", "abc"}},
    {"", "(.)(.)\\2\\1", {"abba xyyx"}},
    {"", "(a)(b)?\\2c", {"ac", "abbc"}},
    {"", "(\\d)\\1*", {"1112233"}},
    {"", "(ab)\\1{2}", {"abababab"}},
    {"", "(ab)\\1*?x", {"ababx"}},
    {"", "([a-c])x\\1", {"axa bxa"}},
    {"",
     "\\b(\\w+)[ \\t]+\\1\\b",
     {Words, "aa aa aa", "the the the", "ab ab", "ab abc", "x y y", "ab  ab  "}},
    {"", "(\\w+)[ \\t]+\\1", {Words, "xab ab", "abc bc c", "a  a"}},
    {"", "\\b(\\w+) \\1\\b", {"the thee the the", "is is"}},
    {"", "(\\w*) \\1x", {"ab abx  x", " x"}},
    {"", "(a)b*\\1", {"abba abbba aa ab a"}},
    {"", "(a)a*\\1", {"aaaa", "a a", "aa"}},
    {"", "(a)|b\\1", {"bab ba"}},
    {"", "(a)?b\\1", {"b ab aba bb"}},
    {"", "a+b", {"aaab aab ab b aaa"}},
    {"", "x[0-9]+", {"x12 x x3 y45 x678"}},
    {"", "[0-9]+", {Words, "12 3x45", "007"}},
    {"", "\\b[0-9]+", {Sketch, "a1 22 b33 4"}},
    {"", "(\\w+)-\\d+", {Words, "ab-12 x- -3 cd-4", "a-b-1 ab-c"}},
    {"", "(\\w+)(-)[a-z]{2,}", {"ab-cd x-y zz-top a-bcd"}},
    {"", "(a)(b)c", {"abc xabc ab abcabc"}},
    {"", "^(a)(\\w)\\2", {"abb", "abc", "xabb"}},
    {"", "(x[0-9]+)+", {"x12x3 x45x x6"}},
    {"", "[a-z]{3,}!", {"ab! abc! abcd! x!"}},
    {"", "\\b[a-z]+\\(", {Words, "f(x) gg( h (i("}},
    // inside its own group a back-reference is the text of the last whole pass
    {"", "(a\\1?){2}", {"aaa", "aa"}},
    {"", "(a|\\1b)+", {"aab", "abab"}},
    {"", "(a|b\\1)+", {"abab", "ba"}},
    {"", "(\\1a|b)?(c)", {"bc", "c"}},
    {"", "(x\\1{0,2}?y)+", {"xyxxyy"}},
    // case-insensitive
    {"i", "abc", {"ABC", "aBc", "xyz"}},
    {"i", "[a-c]+", {"ABCabcd"}},
    {"i", "[^a]+", {"AaB"}},
    {"i", "[A-Z]+", {"azAZ09"}},
    {"i", "(a)\\1", {"aA", "Aa"}},
    {"i", "\\b(\\w+)[ \\t]+\\1\\b", {Words, "The the THE tHe", "Ab aB ab", "ab AbC"}},
    {"i", "(ab) \\1", {"AB ab Ab aB", "ab ac"}},
    {"", "([a-z]) *(?i)\\1", {"a A b  B c c dD", "x y"}},
    {"i", "\\bserial\\b", {"serial SERIAL Serial.begin serials"}},
    {"i",
     "seri",
     {Sketch, "xSeRi SERI seri", "se", "ser", "seri", "sSeseRSERIxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxseRi"}},
    {"i", "a_1b", {"A_1B a_1b xa_1bx A_1 a_1bxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxA_1B"}},
    {"i",
     "\xc3\xa9t\xc3\xa9s",
     {"\xc3\x89T\xc3\x89S \xc3\xa9t\xc3\xa9s xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\xc3\xa9T\xc3\x89s"}},
    {"i",
     "\xd1\x91\xd0\xb6\xd0\xb8",
     {"\xd0\x81\xd0\x96\xd0\x98 \xd1\x91\xd0\xb6\xd0\xb8 "
      "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\xd0\x81\xd0\xb6\xd0\x98"}},
    {"i", "x*", {"XxX"}},
    {"i", "a+?b", {"AaB"}},
    {"i", "caf\xc3\xa9", {"CAF\xc3\x89", "caf\xc3\xa9"}},
    {"i", "[\xc3\xa0-\xc3\xa9]+", {"\xc3\x80\xc3\x89x"}},
    {"i", "\\d+\\w", {"12A"}},
    // inline modifiers
    {"", "(?i)abc", {"ABC"}},
    {"", "a(?i)bc", {"aBC", "ABC"}},
    {"", "((?i)a)b", {"Ab", "AB"}},
    {"", "a(?i)b|c", {"C", "aB", "AB"}},
    {"", "(a(?i)b)c", {"aBc", "aBC"}},
    {"", "(?s)a.b", {"a\nb"}},
    {"", "(?m)^b", {"a\nb"}},
    {"", "(?x) a b c ", {"abc"}},
    {"", "(?i-i)a", {"A", "a"}},
    {"i", "(?-i)a", {"A", "a"}},
    {"", "(?#comment)abc", {"abc"}},
    // s: "." takes line breaks
    {"s", "a.c", {"a\nc"}},
    {"s", ".+", {"ab\ncd"}},
    {"s", "<.*?>", {"<a\nb>"}},
    // x: extended syntax
    {"x", "a b c", {"abc", "a b c"}},
    {"x", "a\\ b", {"a b"}},
    {"x", "a # comment\n b", {"ab"}},
    {"x", "[ ]", {"a b"}},
    {"x", "a *", {"aaa"}},
    {"x", "a b +", {"abbb"}},
    {"x", "( a | b ) +", {"abba"}},
    {"x", "\\d {2}", {"12345"}},
    // combinations from the IDE's function list
    {"",
     "\\b(unsigned)?((void)|(int)|(String)|(boolean)|(bool)|(char)|(uint8_t)|(uint16_t)|(int8_t)|(int16_t)|("
     "long))"
     "\\s+[A-Za-z_0-9]*\\s*\\(.*\\)",
     {"void setup() {", "int readSensor(int pin)", "unsigned long now()", "  x = foo(1);", "boolean  ok ()"}},
    {"", "\\#define\\s+[A-Za-z_0-9]+\\s*[A-Za-z_0-9]+", {"#define LED 13", "#define X", "# define Y 1"}},
    {"",
     "\\bconst\\s+(int|String|boolean|bool|char|uint8_t|uint16_t|int8_t|int16_t|byte|long)\\s+[A-Za-z_0-9]+"
     "\\s*[,=;\\[]",
     {"const int ledPin = 13;", "const byte x[4];", "constant int y;"}},
    {"",
     "\\b(unsigned)?\\s*(int|String|boolean|bool|char|uint8_t|uint16_t|int8_t|int16_t|byte|long)\\s+[A-Za-z_"
     "0-9]+\\s*[,=;\\[]",
     {"int x = 0;", "unsigned long t;", "  char buf[10];", "int f(void)"}},
    {"",
     "\\b[A-Za-z_0-9]+\\s+[A-Za-z_0-9]+\\s*[,=;\\[\\(]",
     {"Servo myservo;", "LiquidCrystal lcd(12, 11);", "x = y;"}},
};

// A replace ('r') or substitute ('s') case; the Template is in our syntax and is translated by
// PerlTemplate for Perl.
struct TTemplateRow {
    char Kind; // s or r
    const char* Mods;
    const char* Pattern;
    const char* Subject;
    const char* Template;
};

// Covers literal "$" at the end, "${x}", "$x" and an unclosed "${1", escaped dollars, groups past
// the last one ("$15"), empty matches such as "x*" and "^", and an 's' row whose pattern never
// matches, which must answer "-".
const TTemplateRow TemplateRows[] = {
    {'r', "", "a", "banana", "o"},
    {'r', "", "(\\w+)@(\\w+)", "x me@host y", "$2 at $1"},
    {'r', "", "(a)(b)?", "ab a", "[$1|$2]"},
    {'r', "", "\\s+", "a  b   c", " "},
    {'r', "", "(\\d+)", "a1b22", "<$1>"},
    {'r', "", "x*", "axb", "-"},
    {'r', "", "a*", "baaac", "<$&>"},
    {'r', "", "(a)", "aaa", "${1}b"},
    {'r', "", "a", "aaa", "$&$&"},
    {'r', "", "(o)", "foo", "$0"},
    {'r', "", "(x)", "x", "[$15]"},
    {'r', "", "b", "abc", "$"},
    {'r', "", "b", "abc", "${x}"},
    {'r', "", "b", "abc", "$x"},
    {'r', "", "b", "abc", "${1"},
    {'r', "", "(b)", "abc", "\\$1"},
    {'r', "", "([a-z]+)(\\d+)", "foo123 bar4", "$2$1"},
    {'r', "i", "hello", "Hello HELLO", "bye"},
    {'r', "", "^", "abc", ">"},
    {'r', "", "$", "abc", "<"},
    {'r', "m", "^", "a\nb\nc", "> "},
    {'r', "", "\\b", "ab cd", "|"},
    {'r', "", "(\\w)(\\w)", "abcde", "$2$1"},
    {'r', "", "(a)|(b)", "abc", "[$1$2]"},
    {'r', "", "(?i)X", "axbXc", "${0}${0}"},
    {'r', "", "(.)\\1", "aabbcd", "<$1>"},
    {'r', "", "(a|b)*", "abcab", "($1)"},
    {'r', "", "[aeiou]", "programming language", "*"},
    {'r', "", "(\\d+)\\.(\\d+)", "v1.2 and 10.20", "$2.$1"},
    {'s', "", "(x+)", "axxb", "[$1]"},
    {'s', "", "(x+)", "axxb", "$15"},
    {'s', "", "(x+)", "axxb", "\\$1"},
    {'s', "", "(\\w+) (\\w+)", "hello world", "$2, $1!"},
    {'s', "", "(a)|(b)", "b", "1=$1 2=$2"},
    {'s', "", "(\\d)(\\d)(\\d)(\\d)(\\d)(\\d)(\\d)(\\d)(\\d)(\\d)(\\d)", "01234567890", "$11$10$1"},
    {'s', "", "a(b)c", "xabcx", "${1}1 $& ${&}"},
    {'s', "", "nothing", "abc", "$&"},
};

// A split case; it always runs with the default modifiers and an empty template.
struct TSplitRow {
    const char* Pattern;
    const char* Subject;
};

// Includes leading, trailing and adjacent separators, and a subject equal to the separator, so the
// counts of empty pieces are compared too.
const TSplitRow SplitRows[] = {
    {",", "a,b,,c"},
    {",", ",a,"},
    {"\\s+", "a b  c"},
    {"[,;]", "a;b,c"},
    {"x", "abc"},
    {"ab", "ab"},
    {"ab", "xabyabz"},
    {"\\d+", "a1b22c"},
    {", *", "a, b,c"},
    {"a|b", "xaybz"},
    {"\\W+", "one, two; three."},
    {"-", "---"},
    {"\\.", "a.b.c"},
    {"[^a-z]+", "ab12cd"},
};

// Where the two differ by design: our engine follows its own rules.
struct TDifference {
    // Kind, modifiers, pattern and subject are sent to Perl and run through our engine exactly
    // like an agreeing case.
    char Kind;
    const char* Mods;
    const char* Pattern;
    const char* Subject;
    // An empty string means no match at all, "E" plus a number is our compile error code, and the
    // other forms are those built by OurAnswer.
    const char* Ours; // our answer, in the comparison format
    // Printed when either check fails, to say which rule the row stands for.
    const char* Why;
};

// Its order must stay in step with Differing(): the second test reads Differences[I] together with
// Differing()[I] and Perl's answer "d"+I.
const TDifference Differences[] = {
    {'m', "", "a$", "a\n", "", "\"$\" without m is the end of the input only, not before a final line break"},
    {'m', "", "a\\Z", "a\n", "", "\\Z is the end of the input only"},
    {'m', "", "a\\z", "az", "0:2 - - - - - - - - - - - - - - #0", "\\z is the letter z"},
    {'m', "m", "^", "a\n", "0:0 - - - - - - - - - - - - - - #0|2:0 - - - - - - - - - - - - - - #0",
     "\"^\" with m also matches after a line break at the very end"},
    {'m', "m", "a$", "a\r\nb", "0:1 - - - - - - - - - - - - - - #0",
     "CR, VT, FF, U+0085, U+2028 and U+2029 are line separators too; CR LF is one break"},
    {'m', "", "a.b", "a\rb", "", "\".\" without s takes no line separator (CR among them)"},
    {'m', "", "a.b",
     "a\xc2\x85"
     "b",
     "", "\".\" without s takes no line separator (NEL among them)"},
    {'m', "", "\\s", "\x0b", "", "\\s is SpaceChars: blank, TAB, LF, CR, FF; not VT"},
    {'m', "", "[\\D]", "x", "", "in a class \\D, \\S and \\W stand for the letters"},
    {'m', "", "[\\b]", "b", "0:1 - - - - - - - - - - - - - - #0", "in a class \\b is the letter b"},
    {'m', "", "\\0", "0", "0:1 - - - - - - - - - - - - - - #0", "\\0 is the digit 0"},
    {'m', "", "\\v", "v", "0:1 - - - - - - - - - - - - - - #0", "escapes not listed stand for the character"},
    {'m', "", "\\h", "h", "0:1 - - - - - - - - - - - - - - #0", "escapes not listed stand for the character"},
    {'m', "", "a{,2}", "a{,2}", "0:5 - - - - - - - - - - - - - - #0", "\"{,m}\" is no quantifier"},
    {'m', "", "(a)\\2", "aa", "", "a reference to a group that does not exist never matches"},
    {'m', "i", "s", "\xc5\xbf", "", "case-insensitive means the one other case, not Unicode folding"},
    {'m', "", "(a*)*", "a", "E106", "a quantified operand that can be empty is refused"},
    {'m', "", "(|a)+", "a", "E106", "a quantified operand that can be empty is refused"},
    {'m', "", "\\b+", "a", "E106", "a quantified assertion is refused"},
    {'m', "", "(?:a)", "a", "E127", "there are no non-capturing groups"},
    {'m', "", "a++", "a", "E107", "no possessive quantifiers"},
    {'m', "", "a{2}{3}", "aaaaaa", "E107", "a quantifier after a quantifier is refused"},
    {'m', "", "(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)(a)", "aaaaaaaaaaaaaaa", "E102",
     "at most 14 groups"},
    {'m', "", "\\x{10000}", "a", "E112", "\\x{...} takes up to four hexadecimal digits"},
    {'m', "", "\\x1", "\x01", "E111", "\\x takes two hexadecimal digits"},
    {'p', "", "x*", "ab", "P4:,61,62,", "split keeps the pieces around empty matches"},
    {'p', "", ",", "", "P1:", "split of an empty text gives one empty piece"},
    {'m', "", "x{2}{", "xx{", "E107", "any \"{\" after a quantifier is refused"},
    {'m', "", "a(?#comment)*", "aaa", "E106", "a comment is an atom of no width"},
    {'r', "", "", "abc", "E1003", "an empty expression is no expression"},
    {'m', "", "(a(b)?)+", "aba", "0:3 2:1 1:1 - - - - - - - - - - - - #2",
     "a group keeps the text of an earlier pass when a later pass does not reach it"},
    {'m', "", "((a)x|a)+", "axa", "0:3 2:1 0:1 - - - - - - - - - - - - #2",
     "a group holds the text of the last pass that completed it, not of an attempt that failed"},
};

// ---- Our side ----

std::string OurAnswer(const TCase& C) {
    // Every case gets a fresh engine, so no modifier, expression or match state carries over from
    // one case to the next.
    TRegexEngine R;
    // The defaults go first and the case's letters after, so a case's "i" or "m" adds to the
    // defaults instead of replacing them.
    R.SetModifierStr(u"g-irsmx");
    // Mods are converted from UTF-8 like the pattern, subject and template, because the engine
    // takes String while the tables hold UTF-8 bytes.
    if (!C.Mods.empty()) R.SetModifierStr(Utf8ToString(C.Mods));
    R.SetExpression(Utf8ToString(C.Pattern));
    const String Subject = Utf8ToString(C.Subject);
    // A compile error becomes "E" plus the engine's code. Perl prints a bare "E" for a pattern it
    // refuses, so a compile error never equals Perl's answer. Agreeing rows must therefore compile
    // on both sides.
    try {
        R.Compile();
    } catch (const ERegexEngine& E) {
        return "E" + std::to_string(E.ErrorCode());
    }
    switch (C.Kind) {
    case 'm': {
        std::string Out;
        // Exec finds the first match and each ExecNext the next one. The Perl loop reproduces the
        // same walk with pos(), restarting one past an empty match. Matches are joined with "|",
        // and an empty string means no match.
        if (R.Exec(Subject)) do {
                if (!Out.empty()) Out += '|';
                // MatchStart counts from 1, and Perl's @- counts from 0, hence the -1. For
                // example, "x" in "axbxcx" gives "1:1|3:1|5:1" on both sides.
                Out += std::to_string(R.MatchStart(0) - 1) + ":" + std::to_string(R.MatchLength(0));
                // All 14 group slots are always written, as Perl's groups() does; an unset group
                // reports a negative start and is written " -". For example, "(a)|(b)" on "b"
                // gives "0:1 - 0:1 - ... #2".
                for (int G = 1; G <= 14; ++G)
                    Out += R.MatchStart(G) < 0 ? std::string(" -")
                                               : " " + std::to_string(R.MatchStart(G) - 1) + ":" +
                                                     std::to_string(R.MatchLength(G));
                // Compared with Perl's $#-, the index of the last group that took part in the
                // match.
                Out += " #" + std::to_string(R.SubExprMatchCount());
            } while (R.ExecNext());
        return Out;
    }
    case 's':
        // Perl prints "-" when the pattern does not match, so both sides agree on "no first match"
        // before any template is involved.
        if (!R.Exec(Subject)) return "-";
        // Substitute expands the template against the match Exec just found, and the result is
        // compared as hex of its UTF-8 bytes.
        return "S" + Hex(U8(R.Substitute(Utf8ToString(C.Template))));
    case 'r':
        // Perl builds the same string by copying the text between matches and appending the
        // expanded template for each match, then the tail. A subject with no match comes back
        // whole.
        return "R" + Hex(U8(R.Replace(Subject, Utf8ToString(C.Template), true)));
    // Split, the 'p' kind: the number of pieces, then each piece in hex, comma-separated. For
    // example, "," on "a,b,,c" gives "P4:61,62,,63", with the empty third piece between two
    // commas.
    default: {
        TStringList Pieces;
        R.Split(Subject, &Pieces);
        std::string Out = "P" + std::to_string(Pieces.Count()) + ":";
        for (int I = 0; I < Pieces.Count(); ++I)
            Out += (I ? "," : "") + Hex(U8(Pieces.Strings(I)));
        return Out;
    }
    }
}

// ---- The run ----

class RegexPerl : public ::testing::Test {
protected:
    // Runs once before the tests. It flattens the tables into cases, writes them to one file, runs
    // a single perl process over it, and stores each output line under its id in Answers(). An
    // ASSERT failing here returns early and leaves Answers() empty or partial, so the tests then
    // fail at their lookups.
    static void SetUpTestSuite() {
        // The order of the pushes fixes each case's index, which becomes its id below.
        for (const auto& Row : MatchRows)
            for (const char* S : Row.Subjects)
                Agreeing().push_back({'m', Row.Mods, Row.Pattern, S, ""});
        for (const auto& Row : TemplateRows)
            Agreeing().push_back({Row.Kind, Row.Mods, Row.Pattern, Row.Subject, Row.Template});
        for (const auto& Row : SplitRows)
            Agreeing().push_back({'p', "", Row.Pattern, Row.Subject, ""});
        // Difference rows carry no template, so an 'r' difference runs with an empty one on both
        // sides.
        for (const auto& D : Differences)
            Differing().push_back({D.Kind, D.Mods, D.Pattern, D.Subject, ""});

        // Both files go into a temporary folder, and their paths are given to perl on the command
        // line.
        TTempFolder Folder;
        std::string Lines;
        // Writes one tab-separated line: id, kind, modifiers, then the pattern, subject and Perl
        // template in hex. Perl's split with limit -1 keeps trailing empty fields, so an empty
        // template still arrives as a field. The modifiers are sent as they are, since they are
        // letters only.
        auto Write = [&](const std::string& Id, const TCase& C) {
            Lines += Id + "\t" + C.Kind + "\t" + C.Mods + "\t" + Hex(C.Pattern) + "\t" + Hex(C.Subject) +
                     "\t" + Hex(PerlTemplate(C.Template)) + "\n";
        };
        // Ids "a<I>" and "d<I>" are the indexes in Agreeing() and Differing(); the tests rebuild
        // the same strings to look up Perl's answers.
        for (std::size_t I = 0; I < Agreeing().size(); ++I)
            Write("a" + std::to_string(I), Agreeing()[I]);
        for (std::size_t I = 0; I < Differing().size(); ++I)
            Write("d" + std::to_string(I), Differing()[I]);
        // Both the case file and the script are written to disk because the script reads the cases
        // from its first argument.
        WriteBytes(Folder.Sys("cases.txt"), Lines);
        WriteBytes(Folder.Sys("run.pl"), PerlScript);

        // One perl process answers every case.
        const std::string Command = "perl '" + Folder.Sys("run.pl") + "' '" + Folder.Sys("cases.txt") + "'";
        // The shell runs perl with both paths in single quotes; only perl's standard output is
        // read.
        FILE* Pipe = popen(Command.c_str(), "r");
        ASSERT_NE(Pipe, nullptr);
        std::string Output;
        // The whole output is read before pclose, so perl never blocks on a full pipe.
        char Buffer[65536];
        std::size_t N;
        while ((N = fread(Buffer, 1, sizeof Buffer, Pipe)) > 0)
            Output.append(Buffer, N);
        // A nonzero exit status from the shell or perl fails the setup, and whatever perl printed
        // is shown with the failure.
        ASSERT_EQ(pclose(Pipe), 0) << Output;
        // Splits the output at line breaks. After the final "\n", Start passes the end and the
        // loop stops.
        std::size_t Start = 0;
        while (Start < Output.size()) {
            std::size_t End = Output.find('\n', Start);
            if (End == std::string::npos) End = Output.size();
            const std::string Line = Output.substr(Start, End - Start);
            // The id runs up to the first tab, and everything after it is the answer, which may be
            // empty, for example when a pattern never matches. Lines without a tab are ignored.
            const std::size_t Tab = Line.find('\t');
            if (Tab != std::string::npos) Answers()[Line.substr(0, Tab)] = Line.substr(Tab + 1);
            Start = End + 1;
        }
    }

    // Function-local statics give storage that is built on first use and shared between the static
    // SetUpTestSuite and the test bodies.
    static std::vector<TCase>& Agreeing() {
        static std::vector<TCase> V;
        return V;
    }
    static std::vector<TCase>& Differing() {
        static std::vector<TCase> V;
        return V;
    }
    // Maps each case id to Perl's answer exactly as printed, without the id or the tab.
    static std::map<std::string, std::string>& Answers() {
        static std::map<std::string, std::string> M;
        return M;
    }
};

// Shows the case in readable form, not hex, in failure messages; the template is shown only when
// it is non-empty.
std::string Describe(const TCase& C) {
    return std::string(1, C.Kind) + " /" + C.Pattern + "/" + C.Mods + " on \"" + C.Subject + "\"" +
           (C.Template.empty() ? "" : " with \"" + C.Template + "\"");
}

} // namespace

TEST_F(RegexPerl, AgreesWhereTheSyntaxesMeanTheSame) {
    // A floor on the number of flattened cases, so a table that silently shrinks or fails to
    // flatten makes the test fail instead of passing with little checked.
    ASSERT_GT(Agreeing().size(), 300u);
    for (std::size_t I = 0; I < Agreeing().size(); ++I) {
        const TCase& C = Agreeing()[I];
        // A missing id means perl stopped before reaching this case, and the case is stopped here
        // rather than compared against nothing.
        const auto It = Answers().find("a" + std::to_string(I));
        ASSERT_NE(It, Answers().end()) << Describe(C);
        // Each case is compared as a whole formatted string, so the offsets, the group spans, the
        // group count and the hex text must all match.
        EXPECT_EQ(OurAnswer(C), It->second) << Describe(C);
    }
}

TEST_F(RegexPerl, DiffersWhereTheSyntaxesDiffer) {
    for (std::size_t I = 0; I < Differing().size(); ++I) {
        const TCase& C = Differing()[I];
        // Relies on Differing() having been filled from Differences in the same order, one case
        // per row.
        const TDifference& D = Differences[I];
        const auto It = Answers().find("d" + std::to_string(I));
        ASSERT_NE(It, Answers().end()) << Describe(C);
        const std::string Ours = OurAnswer(C);
        // Our engine must give the answer its own rules give.
        EXPECT_EQ(Ours, D.Ours) << Describe(C) << ": " << D.Why;
        // Perl must still answer differently; if it agrees, the row no longer shows a difference.
        // For compile errors this always holds, since Perl's bare "E" never equals an "E" followed
        // by a code.
        EXPECT_NE(Ours, It->second) << Describe(C) << ": Perl agrees now, although " << D.Why;
    }
}
