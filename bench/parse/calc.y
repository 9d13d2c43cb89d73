/* The calculator of calc.zy for bison: same rules, same actions. */
%{
#define YYSTYPE double
#include "harness.h"
static int yylex(void);
static void yyerror(const char *message) { fprintf (stderr, "%s\n", message); }
%}
%token NUM VAR
%left '+' '-'
%left '*' '/'
%%
session : %empty | session line ;

line : '\n'
     | expr '\n'            { add_line ($1); }
     | VAR '=' expr '\n'    { variables[(int) $1] = $3; }
     | error '\n'
     ;

expr : expr '+' expr        { $$ = $1 + $3; }
     | expr '-' expr        { $$ = $1 - $3; }
     | expr '*' expr        { $$ = $1 * $3; }
     | expr '/' expr        { $$ = $1 / $3; }
     | '-' expr             { $$ = - $2; }
     | '(' expr ')'         { $$ = $2; }
     | NUM
     | VAR                  { $$ = variables[(int) $1]; }
     ;
%%
static int token_code[KIND_COUNT];

static int yylex(void)
   {
   return token_code[next_kind (&yylval)];
   }

void bison_side_setup(void)
   {
   int c;
   for (c = 0; c < 256; c++)
      token_code[c] = c;
   token_code[KIND_END] = 0;
   token_code[KIND_NUM] = NUM;
   token_code[KIND_VAR] = VAR;
   }

int bison_side_parse(void) { return yyparse (); }
