# Reference values of the built-in logistic fitter: seeded data sets and R's glm() fit of each.
# Run as: Rscript make_golden.R <output folder>. Writes per data set <name>.csv (the response, then
# one column per layer, no header), <name>_coef.csv (estimate, standard error, z value and p-value
# per parameter, the intercept first), <name>_fitted.csv (one fitted probability per sample) and
# <name>_auc.csv (the ROC area, ties counting one half).
args <- commandArgs(trailingOnly = TRUE)
out <- if (length(args) > 0) args[1] else "."

write_values <- function(values, file) {
  lines <- apply(as.matrix(values), 1, function(row) paste(sprintf("%.17g", row), collapse = ","))
  con <- file(file, open = "wb")
  writeLines(lines, con, sep = "\n")
  close(con)
}

make_set <- function(name, seed, n, beta, scales) {
  set.seed(seed)
  k <- length(beta) - 1
  x <- sapply(seq_len(k), function(j) rnorm(n) * scales[j] + j)
  eta <- beta[1] + x %*% beta[-1]
  y <- as.integer(runif(n) < 1 / (1 + exp(-eta)))
  d <- data.frame(y = y, x)
  fit <- glm(y ~ ., data = d, family = binomial(link = "logit"), control = glm.control(epsilon = 1e-14, maxit = 100))
  p <- fitted(fit)
  n1 <- sum(y); n0 <- sum(1 - y)
  auc <- (sum(rank(p)[y == 1]) - n1 * (n1 + 1) / 2) / (n1 * n0)
  write_values(cbind(y, x), file.path(out, paste0(name, ".csv")))
  write_values(coef(summary(fit)), file.path(out, paste0(name, "_coef.csv")))
  write_values(matrix(p, ncol = 1), file.path(out, paste0(name, "_fitted.csv")))
  write_values(matrix(auc, ncol = 1), file.path(out, paste0(name, "_auc.csv")))
}

make_set("two_layers", 11, 500, c(-0.5, 1.2, -0.8), c(1, 1))
make_set("three_layers", 12, 480, c(0.3, 0.02, -0.9, 0.6), c(30, 1, 2))
make_set("four_layers", 13, 520, c(-1.0, 0.7, 0.0004, -0.5, 0.25), c(1, 1, 1.5, 3))
