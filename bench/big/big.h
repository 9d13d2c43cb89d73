/* Shared by the two parsers of one big grammar in the pre-tokenized parse
   benchmark: each side's lexer reads its own copy of the same token array,
   in its own codes; 0 ends a sentence. */
#include <stddef.h>

extern const int *bench_tokens;
extern size_t bench_at;
extern int bench_errors;

int zelko_side_init(void);
int zelko_side_parse(void);
int zelko_side_code(const char *name);

int bison_side_parse(void);
extern const char *const bison_side_names[];
extern const int bison_side_codes[];
