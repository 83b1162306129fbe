mkdir ferund.agr
