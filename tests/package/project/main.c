/* The program's own main around the parser generated with -n -s1. */
int init_lrparser1(void);
int lrparser1(void);

int main(void)
   {
   if (init_lrparser1() != 0)
      return 2;
   return lrparser1();
   }
