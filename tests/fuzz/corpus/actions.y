%%
%%
list : list item | ;
item : ID | '(' list ')' { /* } */ s = "{"; c = '}'; } ;
%%
