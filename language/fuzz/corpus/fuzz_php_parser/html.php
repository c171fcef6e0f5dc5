@<html><?php function a($x) { if ($x) { } ?> <b>{</b> <?php } $y = fn($z) => $z; /** 
 * Doc
 * @return int
 */ function b(): int {}