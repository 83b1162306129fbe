rm -f wallet.dat
mkdir wallet.dat
