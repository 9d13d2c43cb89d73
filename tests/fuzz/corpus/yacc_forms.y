#include <stdio.h>
%%
/* levels */
%expect 1
%expect-rr 0
%nonassoc '<'
%left '+' /* sums */
%right UMINUS
%%
s : e { puts ("s"); } ';'
  | s e ';'
e : e '<' e | e '+' e
  | '-' e %prec UMINUS
  | x { $$ = 1; } y { $$ = $2; }
  | e e
  ;
%%
