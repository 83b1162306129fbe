# The value of -o is the plot file's name, not a reaction: the file holds
# the label of 28Si(p,t) and the sticks of 26Si, and no label of 28Si(p,d).
[ -f '28Si(p,d)' ] || exit 1
grep -qxF '   @    string def "28Si(p,t)      "' '28Si(p,d)' || exit 1
! grep -q 'string def "28Si(p,d)' '28Si(p,d)' || exit 1
[ "$(grep -c ', 0, 1, 0$' '28Si(p,d)')" -eq 4 ]
