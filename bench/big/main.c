/* The pre-tokenized parse benchmark on a big grammar: ZELKO's parser and
   bison's, both built from the same grammar and linked into this program,
   parse the same random sentences (read from a file made by sentences.py),
   each sentence one parse. Sentences that either parser rejects (the
   grammars' conflicts are not all settled alike) are left out first, so
   both parse exactly the same tokens.
   Usage: big SENTENCES NAMES [zelko|bison]. Prints: tokens sentences
   left-out, bison's and ZELKO's median seconds over 15 rounds, then the
   median, lowest and highest of the rounds' speed ratios (bison's time over
   ZELKO's in the same round). A round runs both parsers over all sentences,
   the rounds alternate which goes first, and each run is timed in the
   process's CPU time, so that a load that comes and goes weighs on both
   sides of a round alike. With a third argument only that parser parses,
   so that a timer outside the program compares two builds of one side. */
#ifndef _POSIX_C_SOURCE
#define _POSIX_C_SOURCE 200112L
#endif
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "big.h"

const int *bench_tokens;
size_t bench_at;
int bench_errors;

struct sentences
   {
   int *terminal;           /* terminal indices, -1 after each sentence */
   size_t length;
   size_t count;
   };

static void *grow(void *block, size_t size)
   {
   block = realloc (block, size);
   if (block == 0)
      {
      fprintf (stderr, "big: out of memory\n");
      exit (3);
      }
   return block;
   }

static struct sentences read_sentences(const char *path)
   {
   struct sentences s = { 0, 0, 0 };
   size_t room = 0;
   FILE *in = fopen (path, "r");
   int c, number = -1;
   if (in == 0)
      {
      perror (path);
      exit (3);
      }
   while ((c = getc (in)) != EOF)
      {
      if (c >= '0' && c <= '9')
         {
         number = (number < 0 ? 0 : 10 * number) + (c - '0');
         continue;
         }
      if (s.length + 2 > room)
         {
         room = 2 * room + 4096;
         s.terminal = (int *) grow (s.terminal, room * sizeof *s.terminal);
         }
      if (number >= 0)
         s.terminal[s.length++] = number;
      number = -1;
      if (c == '\n')
         {
         s.terminal[s.length++] = -1;
         s.count++;
         }
      }
   fclose (in);
   return s;
   }

static char **read_names(const char *path, size_t *count)
   {
   char line[4096], **names = 0;
   FILE *in = fopen (path, "r");
   *count = 0;
   if (in == 0)
      {
      perror (path);
      exit (3);
      }
   while (fgets (line, sizeof line, in) != 0)
      {
      line[strcspn (line, "\n")] = 0;
      names = (char **) grow (names, (*count + 1) * sizeof *names);
      names[*count] = (char *) grow (0, strlen (line) + 1);
      strcpy (names[(*count)++], line);
      }
   fclose (in);
   return names;
   }

static int bison_code(const char *name)
   {
   size_t i;
   for (i = 0; bison_side_names[i] != 0; i++)
      if (strcmp (bison_side_names[i], name) == 0)
         return bison_side_codes[i];
   fprintf (stderr, "big: bison has no terminal %s\n", name);
   exit (3);
   }

/* The sentences in one parser's codes, 0 after each. */
static int *coded(const struct sentences *s, const int *code_of)
   {
   int *tokens = (int *) grow (0, (s->length + 1) * sizeof *tokens);
   size_t i;
   for (i = 0; i < s->length; i++)
      tokens[i] = s->terminal[i] < 0 ? 0 : code_of[s->terminal[i]];
   return tokens;
   }

/* Keeps the sentences that both parsers accept without an error. */
static size_t keep_accepted(struct sentences *s, const int *zelko_code, const int *bison_code_of)
   {
   int *zelko = coded (s, zelko_code), *bison = coded (s, bison_code_of);
   size_t from = 0, to = 0, kept = 0, left_out = 0;
   int saved = dup (2), quiet = open ("/dev/null", O_WRONLY);
   fflush (stderr);
   dup2 (quiet, 2);
   while (from < s->length)
      {
      size_t end = from;
      int accepted;
      while (s->terminal[end] >= 0)
         end++;
      bench_tokens = zelko, bench_at = from;
      accepted = zelko_side_parse () == 0;
      bench_tokens = bison, bench_at = from, bench_errors = 0;
      accepted = bison_side_parse () == 0 && bench_errors == 0 && accepted;
      if (accepted)
         {
         memmove (s->terminal + to, s->terminal + from, (end + 1 - from) * sizeof *s->terminal);
         to += end + 1 - from;
         kept++;
         }
      else
         left_out++;
      from = end + 1;
      }
   fflush (stderr);
   dup2 (saved, 2);
   close (quiet);
   close (saved);
   free (zelko);
   free (bison);
   s->length = to;
   s->count = kept;
   return left_out;
   }

static double seconds_now(void)
   {
   struct timespec now;
   clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
   return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
   }

static double parse_all(int (*parse)(void), const int *tokens, size_t count)
   {
   double start = seconds_now ();
   size_t i;
   int status = 0;
   bench_tokens = tokens;
   bench_at = 0;
   for (i = 0; i < count; i++)
      status |= parse ();
   if (status != 0)
      {
      fprintf (stderr, "big: a kept sentence was rejected\n");
      exit (3);
      }
   return seconds_now () - start;
   }

static int by_value(const void *a, const void *b)
   {
   double x = *(const double *) a, y = *(const double *) b;
   return (x > y) - (x < y);
   }

int main(int argc, char **argv)
   {
   enum { RUNS = 15 };
   double zelko_time[RUNS], bison_time[RUNS], ratio[RUNS];
   struct sentences s;
   size_t name_count, i, left_out;
   char **names;
   int *zelko_code, *bison_code_of, *zelko, *bison, run;
   const char *only = argc == 4 ? argv[3] : "";
   if (argc < 3 || argc > 4 || (argc == 4 && strcmp (only, "zelko") != 0 && strcmp (only, "bison") != 0))
      {
      fprintf (stderr, "usage: %s SENTENCES NAMES [zelko|bison]\n", argv[0]);
      return 3;
      }
   if (zelko_side_init () != 0)
      return 3;
   s = read_sentences (argv[1]);
   names = read_names (argv[2], &name_count);
   zelko_code = (int *) grow (0, (name_count + 1) * sizeof (int));
   bison_code_of = (int *) grow (0, (name_count + 1) * sizeof (int));
   for (i = 0; i < name_count; i++)
      {
      zelko_code[i] = zelko_side_code (names[i]);
      bison_code_of[i] = bison_code (names[i]);
      }
   left_out = keep_accepted (&s, zelko_code, bison_code_of);
   zelko = coded (&s, zelko_code);
   bison = coded (&s, bison_code_of);
   for (run = 0; run < RUNS; run++)
      {
      if (run % 2 == 0)
         bison_time[run] = strcmp (only, "zelko") == 0 ? 0 : parse_all (bison_side_parse, bison, s.count);
      zelko_time[run] = strcmp (only, "bison") == 0 ? 0 : parse_all (zelko_side_parse, zelko, s.count);
      if (run % 2 != 0)
         bison_time[run] = strcmp (only, "zelko") == 0 ? 0 : parse_all (bison_side_parse, bison, s.count);
      ratio[run] = zelko_time[run] > 0 ? bison_time[run] / zelko_time[run] : 0;
      }
   qsort (bison_time, RUNS, sizeof (double), by_value);
   qsort (zelko_time, RUNS, sizeof (double), by_value);
   qsort (ratio, RUNS, sizeof (double), by_value);
   printf ("%lu %lu %lu %.6f %.6f %.4f %.4f %.4f\n", (unsigned long) (s.length - s.count), (unsigned long) s.count,
           (unsigned long) left_out, bison_time[RUNS / 2], zelko_time[RUNS / 2], ratio[RUNS / 2], ratio[0],
           ratio[RUNS - 1]);
   return 0;
   }
