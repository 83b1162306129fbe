[ "$(cat ferund.agr)" = "an earlier plot" ]
