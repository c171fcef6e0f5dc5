€<?php namespace A;
use B\C as D;
abstract class X extends D { use T; public function __construct(private int $a) {} function f(Foo $b) { $c = new Foo; $d = $c->g()->h; } }
$e = <<<EOT
{ x
EOT;
include "a" . $x;
