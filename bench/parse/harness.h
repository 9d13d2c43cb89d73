/* Shared by the benchmark parsers (ZELKO's and bison's, built from the same
   grammar): about 10 MB of input made in memory from a fixed seed, one
   hand-written lexer over it, and the timing. Each parser's own lexer hook
   is the same two lines: take the next token kind and value from
   next_kind(), return its code from a table built once. */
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

static char *text;
static size_t text_size, text_length, text_at;
static int *kinds;
static double *values;
static size_t token_count, token_at;
static int lexing_text;     /* 1: scan the text during the parse; 0: read the pre-scanned tokens */
static double checksum;     /* what the actions compute, printed so nothing is optimised away */
static double variables[26];

static unsigned long long random_state = 88172645463325252ULL;

static unsigned next_random(unsigned range)
   {
   random_state ^= random_state << 13;
   random_state ^= random_state >> 7;
   random_state ^= random_state << 17;
   return (unsigned) (random_state % range);
   }

static void put_text(const char *piece)
   {
   size_t length = strlen (piece);
   if (text_length + length + 1 > text_size)
      {
      text_size = 2 * (text_size + length + 1024);
      text = (char *) realloc (text, text_size);
      if (text == 0)
         exit (3);
      }
   memcpy (text + text_length, piece, length + 1);
   text_length += length;
   }

static void put_number(void)
   {
   char number[32];
   if (next_random (4) == 0)
      {
      /* One call per statement: the order of a call's arguments is
         unspecified, and gcc and clang must see the same input. */
      unsigned whole = 1 + next_random (999);
      unsigned fraction = next_random (100);
      snprintf (number, sizeof number, "%u.%u", whole, fraction);
      }
   else
      snprintf (number, sizeof number, "%u", 1 + next_random (9999));
   put_text (number);
   }

/* ---- calc: lines of expressions and assignments ---------------------- */

static void put_expression(int depth);

static void put_operand(int depth)
   {
   char variable[2] = { 0, 0 };
   unsigned pick = next_random (depth > 3 ? 3 : 6);
   if (pick == 0 || pick == 1)
      put_number ();
   else if (pick == 2)
      {
      variable[0] = (char) ('a' + next_random (26));
      put_text (variable);
      }
   else if (pick == 3)
      {
      put_text ("-");
      put_operand (depth + 1);
      }
   else
      {
      put_text ("(");
      put_expression (depth + 1);
      put_text (")");
      }
   }

static void put_expression(int depth)
   {
   static const char *operators[] = { " + ", " - ", " * ", " / " };
   unsigned terms = 1 + next_random (4), i;
   put_operand (depth);
   for (i = 1; i < terms; i++)
      {
      put_text (operators[next_random (4)]);
      put_operand (depth);
      }
   }

static void make_calc_text(size_t size)
   {
   while (text_length < size)
      {
      if (next_random (4) == 0)
         {
         char target[5] = { 0, ' ', '=', ' ', 0 };
         target[0] = (char) ('a' + next_random (26));
         put_text (target);
         }
      put_expression (0);
      put_text ("\n");
      }
   }

static int scan_calc(double *value)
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

/* ---- json: one array of records -------------------------------------- */

static void put_json_value(int depth)
   {
   unsigned pick = next_random (depth > 4 ? 5 : 7), count, i;
   switch (pick)
      {
      case 0: put_number (); break;
      case 1: put_text ("\"text\\n value\""); break;
      case 2: put_text ("true"); break;
      case 3: put_text ("false"); break;
      case 4: put_text ("null"); break;
      case 5:
         put_text ("[");
         count = next_random (5);
         for (i = 0; i < count; i++)
            {
            if (i > 0)
               put_text (", ");
            put_json_value (depth + 1);
            }
         put_text ("]");
         break;
      default:
         put_text ("{");
         count = next_random (5);
         for (i = 0; i < count; i++)
            {
            put_text (i > 0 ? ", \"key\": " : "\"key\": ");
            put_json_value (depth + 1);
            }
         put_text ("}");
      }
   }

static void make_json_text(size_t size)
   {
   put_text ("[");
   put_json_value (0);
   while (text_length < size)
      {
      put_text (",\n");
      put_json_value (0);
      }
   put_text ("]\n");
   }

static int scan_json(double *value)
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

/* ---- driving a parser --------------------------------------------------- */

static int json_mode;

static int next_kind(double *value)
   {
   if (lexing_text)
      return json_mode ? scan_json (value) : scan_calc (value);
   *value = values[token_at];
   return kinds[token_at++];
   }

static void scan_all(void)
   {
   size_t size = 1024;
   int kind;
   kinds = (int *) malloc (size * sizeof *kinds);
   values = (double *) malloc (size * sizeof *values);
   do
      {
      if (token_count == size)
         {
         size *= 2;
         kinds = (int *) realloc (kinds, size * sizeof *kinds);
         values = (double *) realloc (values, size * sizeof *values);
         }
      if (kinds == 0 || values == 0)
         exit (3);
      kind = json_mode ? scan_json (&values[token_count]) : scan_calc (&values[token_count]);
      kinds[token_count++] = kind;
      }
   while (kind != KIND_END);
   }

static double seconds_now(void)
   {
   struct timespec now;
   clock_gettime (CLOCK_MONOTONIC, &now);
   return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
   }

/* Usage: program calc|json tokens|text [megabytes]. Prints the number of
   tokens (the end marker not counted), the best time of nine parses in
   seconds and the checksum. */
static int bench_main(int argc, char **argv, int (*parse)(void))
   {
   double best = 1e30;
   int run, status = 0;
   size_t megabytes = argc > 3 ? (size_t) atoi (argv[3]) : 10;
   if (argc < 3)
      {
      fprintf (stderr, "usage: %s calc|json tokens|text [megabytes]\n", argv[0]);
      return 3;
      }
   json_mode = strcmp (argv[1], "json") == 0;
   for (run = 0; run < 26; run++)
      variables[run] = 1;
   lexing_text = strcmp (argv[2], "text") == 0;
   if (json_mode)
      make_json_text (megabytes << 20);
   else
      make_calc_text (megabytes << 20);
   scan_all ();
   for (run = 0; run < 9; run++)
      {
      double start, elapsed;
      text_at = token_at = 0;
      checksum = 0;
      start = seconds_now ();
      status |= parse ();
      elapsed = seconds_now () - start;
      if (elapsed < best)
         best = elapsed;
      }
   printf ("%lu %.6f %.6g\n", (unsigned long) (token_count - 1), best, checksum);
   free (text);
   free (kinds);
   free (values);
   return status;
   }
