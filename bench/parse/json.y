/* The validator of json.zy for bison: same rules, same actions. */
%{
#define YYSTYPE double
#include "harness.h"
static int yylex(void);
static void yyerror(const char *message) { fprintf (stderr, "%s\n", message); }
%}
%token STRING NUMBER TRUE FALSE NULL_
%%
text     : value                    { checksum = $1; }
         ;
value    : object | array
         | STRING | NUMBER | TRUE | FALSE | NULL_
         ;
object   : '{' '}'                  { $$ = 1; }
         | '{' members '}'          { $$ = $2 + 1; }
         ;
members  : member
         | members ',' member       { $$ = $1 > $3 ? $1 : $3; }
         ;
member   : STRING ':' value         { $$ = $3; }
         ;
array    : '[' ']'                  { $$ = 1; }
         | '[' elements ']'         { $$ = $2 + 1; }
         ;
elements : value
         | elements ',' value       { $$ = $1 > $3 ? $1 : $3; }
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
   token_code[KIND_STRING] = STRING;
   token_code[KIND_NUMBER] = NUMBER;
   token_code[KIND_TRUE] = TRUE;
   token_code[KIND_FALSE] = FALSE;
   token_code[KIND_NULL] = NULL_;
   }

int bison_side_parse(void) { return yyparse (); }
