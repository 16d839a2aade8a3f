// The logo's check mark, as inline vector markup.
export const COCHE_SVG = '<svg class="coche" viewBox="0 0 30 24" aria-hidden="true" focusable="false">'
  + '<path pathLength="1" d="M3 13.5c2.6 1.8 4.4 4.3 6 7.5C13 12 19.5 5.5 27.5 2.5" fill="none"'
  + ' stroke="#2337a8" stroke-width="3.4" stroke-linecap="round" stroke-linejoin="round"/></svg>';
