/* Shared by the two parsers of one grammar in the parse benchmark (ZELKO's
   and bison's, built from the same rules and linked into one program with
   main.c): the input is made in memory from a fixed seed by main.c, and
   both parsers read it through the same hand-written lexer below, inlined
   into each side. Each parser's own lexer hook is the same two lines: take
   the next token kind and value from next_kind(), return its code from a
   table its side's setup builds once. */
#ifndef _POSIX_C_SOURCE
#define _POSIX_C_SOURCE 199309L
#endif
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

enum
   {
   KIND_END = 0,
   KIND_NUM = 256, KIND_VAR, KIND_STRING, KIND_NUMBER, KIND_TRUE, KIND_FALSE, KIND_NULL,
   KIND_COUNT
   };

extern char *text;
extern size_t text_at;
extern int *kinds;
extern double *values;
extern size_t token_at;
extern int lexing_text;     /* 1: scan the text during the parse; 0: read the pre-scanned tokens */
extern int json_mode;
extern double checksum;     /* what the actions compute, compared between the parsers */
extern double variables[26];

/* Each side: its token codes, then one parse of the whole input. */
void zelko_side_setup(void);
int zelko_side_parse(void);
void bison_side_setup(void);
int bison_side_parse(void);

static inline int scan_calc(double *value)
   {
   const char *at = text + text_at;
   int c;
   while (*at == ' ')
      at++;
   c = (unsigned char) *at;
   if (c == 0)
      {
      text_at = (size_t) (at - text);
      return KIND_END;
      }
   if (c >= '0' && c <= '9')
      {
      double number = 0;
      while (*at >= '0' && *at <= '9')
         number = 10 * number + (*at++ - '0');
      if (*at == '.')
         {
         double scale = 0.1;
         for (at++; *at >= '0' && *at <= '9'; at++, scale /= 10)
            number += scale * (*at - '0');
         }
      *value = number;
      text_at = (size_t) (at - text);
      return KIND_NUM;
      }
   text_at = (size_t) (at + 1 - text);
   if (c >= 'a' && c <= 'z')
      {
      *value = c - 'a';
      return KIND_VAR;
      }
   return c;
   }

static inline int scan_json(double *value)
   {
   const char *at = text + text_at;
   int c, kind;
   while (*at == ' ' || *at == '\n')
      at++;
   c = (unsigned char) *at;
   *value = 0;
   if (c == 0)
      kind = KIND_END;
   else if (c == '"')
      {
      for (at++; *at != '"'; at++)
         if (*at == '\\')
            at++;
      at++;
      kind = KIND_STRING;
      }
   else if ((c >= '0' && c <= '9') || c == '-')
      {
      for (at++; (*at >= '0' && *at <= '9') || *at == '.'; at++)
         ;
      kind = KIND_NUMBER;
      }
   else if (c == 't')
      at += 4, kind = KIND_TRUE;
   else if (c == 'f')
      at += 5, kind = KIND_FALSE;
   else if (c == 'n')
      at += 4, kind = KIND_NULL;
   else
      at++, kind = c;
   text_at = (size_t) (at - text);
   return kind;
   }

/* A line's value into the checksum: infinities and NaNs (division by zero)
   count 1, so that the sum stays comparable (the sign of a NaN depends on
   the order in which a compiler puts an operation's operands). */
static inline void add_line(double value)
   {
   checksum += value - value == 0 ? value : 1;
   }

static inline int next_kind(double *value)
   {
   if (lexing_text)
      return json_mode ? scan_json (value) : scan_calc (value);
   *value = values[token_at];
   return kinds[token_at++];
   }
