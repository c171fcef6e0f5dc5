<?php
// Lists the declarations of PHP files as PHP's own tokenizer sees them, one
// JSON object per file: classes, functions, methods, properties (promoted
// constructor parameters included), constants and define() names.
//   php reference.php FILE...   (or a list of files on standard input)

function declarations(string $code): array
{
    $tokens = token_get_all($code);
    $out = ['class' => [], 'function' => [], 'method' => [], 'property' => [], 'constant' => [],
            'define' => []];
    $depth = 0;
    $parens = 0;               // open parentheses and brackets
    $classDepth = [];          // brace depth inside each open class body
    $pendingClass = false;
    $n = count($tokens);
    $significant = function (int $i, int $step) use ($tokens, $n) {
        for ($j = $i + $step; $j >= 0 && $j < $n; $j += $step) {
            $t = $tokens[$j];
            if (is_array($t) && in_array($t[0], [T_WHITESPACE, T_COMMENT, T_DOC_COMMENT], true))
                continue;
            return $j;
        }
        return -1;
    };
    $inClassBody = function () use (&$classDepth, &$depth) {
        return $classDepth && end($classDepth) === $depth;
    };
    for ($i = 0; $i < $n; $i++) {
        $t = $tokens[$i];
        if (!is_array($t)) {
            if ($t === '(' || $t === '[')
                $parens++;
            elseif (($t === ')' || $t === ']') && $parens > 0)
                $parens--;
            if ($t === '{') {
                $depth++;
                if ($pendingClass) {
                    $classDepth[] = $depth;
                    $pendingClass = false;
                }
            } elseif ($t === '}') {
                if ($classDepth && end($classDepth) === $depth)
                    array_pop($classDepth);
                $depth--;
            }
            continue;
        }
        [$id, $text] = $t;
        if (defined('T_ATTRIBUTE') && $id === T_ATTRIBUTE) {
            $parens++; // "#[" closes with "]"
            continue;
        }
        if ($id === T_CURLY_OPEN || $id === T_DOLLAR_OPEN_CURLY_BRACES) {
            $depth++;
            continue;
        }
        if (in_array($id, [T_CLASS, T_INTERFACE, T_TRAIT], true) ||
            (defined('T_ENUM') && $id === T_ENUM)) {
            $prev = $significant($i, -1);
            if ($prev >= 0 && is_array($tokens[$prev]) && $tokens[$prev][0] === T_DOUBLE_COLON)
                continue; // Foo::class
            if ($prev >= 0 && is_array($tokens[$prev]) && $tokens[$prev][0] === T_NEW) {
                $pendingClass = true; // an anonymous class: its functions are methods
                continue;
            }
            $next = $significant($i, 1);
            if ($next >= 0 && is_array($tokens[$next]) && $tokens[$next][0] === T_STRING) {
                $out['class'][] = $tokens[$next][1];
                $pendingClass = true;
            }
            continue;
        }
        if ($id === T_FUNCTION) {
            $prev = $significant($i, -1);
            if ($prev >= 0 && is_array($tokens[$prev]) && $tokens[$prev][0] === T_USE)
                continue; // use function name;
            $next = $significant($i, 1);
            if ($next >= 0 && ($tokens[$next] === '&' ||
                               (is_array($tokens[$next]) && $tokens[$next][1] === '&')))
                $next = $significant($next, 1);
            // Methods may take reserved words as names (new, and, list).
            if ($next < 0 || !is_array($tokens[$next]) ||
                !preg_match('/^[A-Za-z_\x80-\xff][A-Za-z0-9_\x80-\xff]*$/', $tokens[$next][1]))
                continue; // closures
            $name = $tokens[$next][1];
            $out[$inClassBody() ? 'method' : 'function'][] = $name;
            if ($inClassBody() && strtolower($name) === '__construct') {
                // Promoted parameters: a visibility or readonly before the variable.
                $open = $significant($next, 1);
                $level = 0;
                $promoted = false;
                for ($j = $open; $j < $n; $j++) {
                    $u = $tokens[$j];
                    if ($u === '(' ) { $level++; continue; }
                    if ($u === ')') { if (--$level === 0) break; continue; }
                    if ($u === ',' && $level === 1) { $promoted = false; continue; }
                    if (is_array($u) && $level === 1) {
                        if (in_array($u[0], [T_PUBLIC, T_PROTECTED, T_PRIVATE], true) ||
                            (defined('T_READONLY') && $u[0] === T_READONLY))
                            $promoted = true;
                        elseif ($u[0] === T_VARIABLE && $promoted)
                            $out['property'][] = $u[1];
                    }
                }
            }
            continue;
        }
        if ($id === T_VARIABLE && $inClassBody() && $parens === 0) {
            // A property: declared directly in the class body.
            $out['property'][] = $text;
            // Further names of "public $a, $b;" come as variables too.
            continue;
        }
        if ($id === T_CONST) {
            // Class constants and top-level constants; "use const" is an import.
            $prev = $significant($i, -1);
            if ($prev >= 0 && is_array($tokens[$prev]) && $tokens[$prev][0] === T_USE)
                continue;
            $j = $i;
            while (true) {
                $j = $significant($j, 1);
                if ($j < 0) break;
                $u = $tokens[$j];
                // Typed constants: the last name before "=" is the constant.
                $k = $significant($j, 1);
                // Constants may take reserved words as names (ARRAY, LIST).
                if (is_array($u) && preg_match('/^[A-Za-z_][A-Za-z0-9_]*$/', $u[1]) && $k >= 0 &&
                    $tokens[$k] === '=') {
                    $out['constant'][] = $u[1];
                    // Skip the value up to "," or ";" at this level.
                    $level = 0;
                    for ($j = $k + 1; $j < $n; $j++) {
                        $v = $tokens[$j];
                        if ($v === '(' || $v === '[') $level++;
                        elseif ($v === ')' || $v === ']') $level--;
                        elseif (($v === ',' || $v === ';') && $level === 0) break;
                    }
                    if ($j >= $n || $tokens[$j] === ';') break;
                }
            }
            continue;
        }
        if ($id === T_CASE && $inClassBody()) {
            $next = $significant($i, 1);
            if ($next >= 0 && is_array($tokens[$next]) && $tokens[$next][0] === T_STRING)
                $out['constant'][] = $tokens[$next][1];
            continue;
        }
        if ($id === T_STRING && strtolower($text) === 'define') {
            $prev = $significant($i, -1);
            if ($prev >= 0 && is_array($tokens[$prev]) &&
                in_array($tokens[$prev][0], [T_OBJECT_OPERATOR, T_DOUBLE_COLON, T_FUNCTION], true))
                continue;
            $open = $significant($i, 1);
            if ($open < 0 || $tokens[$open] !== '(') continue;
            $arg = $significant($open, 1);
            if ($arg >= 0 && is_array($tokens[$arg]) && $tokens[$arg][0] === T_CONSTANT_ENCAPSED_STRING)
                $out['define'][] = substr($tokens[$arg][1], 1, -1);
        }
    }
    return $out;
}

$files = array_slice($argv, 1);
if (!$files)
    $files = array_filter(array_map('trim', file('php://stdin')));
foreach ($files as $f) {
    $code = @file_get_contents($f);
    if ($code === false) continue;
    try {
        $d = declarations($code);
    } catch (Throwable $e) {
        continue;
    }
    echo json_encode(['file' => $f] + $d, JSON_UNESCAPED_SLASHES | JSON_INVALID_UTF8_SUBSTITUTE), "\n";
}
