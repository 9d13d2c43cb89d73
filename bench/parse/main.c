/* The parse benchmark's program: ZELKO's parser and bison's for one grammar
   (calc or json), linked together, parse the same ~10 MB of input made in
   memory from a fixed seed, in turns. "tokens" reads tokens scanned
   beforehand; "text" scans the text while parsing.
   Usage: program calc|json tokens|text [megabytes [zelko|bison]]. Prints
   the number of tokens (the end marker not counted), bison's and ZELKO's
   median seconds, the median, lowest and highest of the rounds' speed
   ratios (bison's time over ZELKO's in the same round), and both
   checksums. The rounds alternate which parser goes first, and time the
   process's CPU, so that a load that comes and goes weighs on both sides
   of a round alike. With a fourth argument only that parser parses, so
   that a timer outside the program compares two builds of one side. */
#include "harness.h"

char *text;
size_t text_at;
int *kinds;
double *values;
size_t token_at;
int lexing_text;
int json_mode;
double checksum;
double variables[26];

static size_t text_size, text_length, token_count;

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

static double cpu_seconds(void)
   {
   struct timespec now;
   clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
   return (double) now.tv_sec + 1e-9 * (double) now.tv_nsec;
   }

/* One parse from the input's start: its time; the checksum it leaves. */
static double timed_parse(int (*parse)(void), double *sum, int *status)
   {
   double start;
   text_at = token_at = 0;
   checksum = 0;
   start = cpu_seconds ();
   *status |= parse ();
   start = cpu_seconds () - start;
   *sum = checksum;
   return start;
   }

static int by_value(const void *a, const void *b)
   {
   double x = *(const double *) a, y = *(const double *) b;
   return (x > y) - (x < y);
   }

int main(int argc, char **argv)
   {
   enum { ROUNDS = 21 };
   double bison_time[ROUNDS], zelko_time[ROUNDS], ratio[ROUNDS], bison_sum = 0, zelko_sum = 0;
   int run, status = 0;
   size_t megabytes = argc > 3 ? (size_t) atoi (argv[3]) : 10;
   const char *only = argc > 4 ? argv[4] : "";
   if (argc < 3 || argc > 5 || (argc == 5 && strcmp (only, "zelko") != 0 && strcmp (only, "bison") != 0))
      {
      fprintf (stderr, "usage: %s calc|json tokens|text [megabytes [zelko|bison]]\n", argv[0]);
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
   zelko_side_setup ();
   bison_side_setup ();
   for (run = 0; run < ROUNDS; run++)
      {
      bison_time[run] = zelko_time[run] = 0;
      if (run % 2 == 0 && strcmp (only, "zelko") != 0)
         bison_time[run] = timed_parse (bison_side_parse, &bison_sum, &status);
      if (strcmp (only, "bison") != 0)
         zelko_time[run] = timed_parse (zelko_side_parse, &zelko_sum, &status);
      if (run % 2 != 0 && strcmp (only, "zelko") != 0)
         bison_time[run] = timed_parse (bison_side_parse, &bison_sum, &status);
      ratio[run] = zelko_time[run] > 0 ? bison_time[run] / zelko_time[run] : 0;
      }
   qsort (bison_time, ROUNDS, sizeof (double), by_value);
   qsort (zelko_time, ROUNDS, sizeof (double), by_value);
   qsort (ratio, ROUNDS, sizeof (double), by_value);
   printf ("%lu %.6f %.6f %.4f %.4f %.4f %.6g %.6g\n", (unsigned long) (token_count - 1),
           bison_time[ROUNDS / 2], zelko_time[ROUNDS / 2], ratio[ROUNDS / 2], ratio[0], ratio[ROUNDS - 1],
           bison_sum, zelko_sum);
   free (text);
   free (kinds);
   free (values);
   return status;
   }
