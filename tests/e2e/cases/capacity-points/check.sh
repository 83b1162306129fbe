# template, four label blocks and the title, then exactly 10000 rows: those of reactions 1 to 10
set -e
[ "$(wc -l < ferund.agr)" -eq 10406 ]
[ "$(sed -n 407p ferund.agr)" = "   34.7965, 0, 1, 0" ]
[ "$(tail -n 1 ferund.agr)" = "   33.7996, 9, 1, 0" ]
! grep -q ", 10, 1, 0$" ferund.agr
