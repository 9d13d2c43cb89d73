decl
%%
%right '^'
%none '='
%%
s : a '=' a | a ;
a : a '^' a | x | error ;
b : '\n' 'if' "str" 12 ;
c d ;
%% tail
