// Amounts and numbers as the page must show them, shared by the Node tests and
// the browser test, so Node's ICU and Chromium's are held to the same output.
// "_" stands for U+00A0 in the expected texts.
export const CAS_FORMATS = [
  // [member, arguments, expected]
  ['euros', [1250.5], '1_250,50_€'],
  ['euros', [1000], '1_000,00_€'],
  ['euros', [999.999], '1_000,00_€'],
  ['euros', [1.005], '1,01_€'],
  ['euros', [0.125], '0,13_€'],
  ['euros', [1234567.891], '1_234_567,89_€'],
  ['euros', ['abc'], '0,00_€'],
  ['euros', ['12'], '12,00_€'],
  ['euros', ['12,5'], '0,00_€'],
  ['euros', [NaN], '0,00_€'],
  ['euros', [undefined], '0,00_€'],
  ['euros', [-1250.5], '-1_250,50_€'],
  ['euros', [2480.5, false], '2_481_€'],
  ['euros', [2479.5, false], '2_480_€'],
  ['euros', [-2.5, false], '-3_€'],
  ['euros', [999, false], '999_€'],
  ['euros', [null, false], '0_€'],
  ['euros', ['abc', false], '0_€'],
  ['euros', [12000, false], '12_000_€'],
  ['nombre', [1250.5], '1_250,5'],
  ['nombre', [1250], '1_250'],
  ['nombre', [0.333], '0,33'],
  ['nombre', [1.005], '1,01'],
  ['nombre', [12.3456], '12,35'],
  ['nombre', ['x'], '0'],
  ['nombre', [1e6], '1_000_000'],
].map(([membre, args, attendu]) => [membre, args, attendu.replace(/_/g, '\u00a0')]);
