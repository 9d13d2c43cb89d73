%{
#include <stdio.h>
%}
%%
%left '+' '-'
%left '*'
%%
e : e '+' e { $$ = $1 + $3; }
  | e '*' e { $$ = $1 * $3; }
  | NUM { $$ = $1; }
  ;
%%
int zelko_lexer(void) { return 0; }
