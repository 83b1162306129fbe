# An older, much longer plot file stands in the directory; nothing of it may survive.
for i in $(seq 1 3000); do echo "   99.9999, 3, 1, 0"; done > ferund.agr
