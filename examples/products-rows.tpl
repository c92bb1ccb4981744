<tr>
  <td class="sku">@@sku@@</td>
  <td>@@name@@</td>
  <td class="num">@@price@@</td>
  <td class="num">@@stock@@</td>
</tr>
